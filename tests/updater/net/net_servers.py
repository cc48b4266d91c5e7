#!/usr/bin/env python3
"""Loopback servers for the updater's network tests.

  net_servers.py start BASE   starts every server on 127.0.0.1 on free ports,
                              in a fresh run folder under BASE, and writes
                              BASE/ports.txt ("name port" lines, and "run DIR")
  net_servers.py stop BASE    stops them all

A supervisor process owns every server; it stops them on SIGTERM or, at the
latest, after a fixed lifetime, so nothing outlives a forgotten run.
"""
import base64
import http.server
import os
import shutil
import signal
import socket
import socketserver
import subprocess
import sys
import tempfile
import threading
import time

LIFETIME_S = 1800
HOST = "127.0.0.1"
PROXY_USER = "wendrel"
PROXY_PASSWORD = "Password"
SOCKS_USER = "sockuser"
SOCKS_PASSWORD = "sockpass"
NTLM_CHALLENGE = bytes.fromhex("0123456789abcdef")
NT_RESPONSE_FOR_PASSWORD = bytes.fromhex("67c43011f30298a2ad35ece64f16331c44bdbed927841f94")
FILE_BYTES = bytes((i * 7 + 3) & 0xFF for i in range(100000))


def free_port():
    with socket.socket() as s:
        s.bind((HOST, 0))
        return s.getsockname()[1]


def read_header(conn, limit=65536):
    data = b""
    while b"\r\n\r\n" not in data and len(data) < limit:
        chunk = conn.recv(1)
        if not chunk:
            break
        data += chunk
    return data


# ---- nginx ---------------------------------------------------------------

def nginx_config(run, port):
    www = os.path.join(run, "www")
    os.makedirs(www, exist_ok=True)
    with open(os.path.join(www, "file.bin"), "wb") as f:
        f.write(FILE_BYTES)
    with open(os.path.join(www, "small.txt"), "wb") as f:
        f.write(b"hello, updater\n")
    return f"""
daemon off;
master_process on;
worker_processes 1;
user nobody nogroup;
pid {run}/nginx.pid;
error_log {run}/nginx-error.log;
events {{ worker_connections 64; }}
http {{
    client_body_temp_path {run}/nginx-body;
    proxy_temp_path {run}/nginx-proxy;
    fastcgi_temp_path {run}/nginx-fastcgi;
    uwsgi_temp_path {run}/nginx-uwsgi;
    scgi_temp_path {run}/nginx-scgi;
    log_format ranges '$request_uri range=[$http_range] status=$status';
    access_log {run}/nginx-access.log ranges;
    server {{
        listen {HOST}:{port};
        root {www};
        location = /moved {{ return 302 http://{HOST}:{port}/small.txt; }}
    }}
}}
"""


# ---- HTTP/1.0 server (python's http.server) -------------------------------

class Http10Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def log_message(self, *args):
        pass

    def do_GET(self):
        data = FILE_BYTES[:1000]
        start = 0
        rng = self.headers.get("Range", "")
        if rng.startswith("bytes=") and rng.endswith("-"):
            start = int(rng[6:-1])
            self.send_response(206)
            self.send_header("Content-Range", f"bytes {start}-{len(data) - 1}/{len(data)}")
        else:
            self.send_response(200)
        self.send_header("Content-Length", str(len(data) - start))
        self.end_headers()
        self.wfile.write(data[start:])


class ThreadingServer(socketserver.ThreadingMixIn, socketserver.TCPServer):
    daemon_threads = True
    allow_reuse_address = True


class ThreadingHttpServer(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True


# ---- file servers of the downloader's tests -------------------------------
# They serve the files of the run's www folder (nginx's root) and log each
# request's path and Range header to RUN/<name>.log. "norange" speaks
# HTTP/1.1 and ignores Range; "wrongrange" answers a Range with 206 and the
# whole file from byte 0; "http10files" speaks HTTP/1.0; "shortbody"
# announces the whole file but sends only its first half.

class FileServerHandler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def do_GET(self):
        server = self.server
        path = self.path.split("?", 1)[0]
        with server.log_lock, open(server.log_path, "a") as log:
            log.write(f"{path} range=[{self.headers.get('Range', '')}]\n")
        file_path = os.path.join(server.www, os.path.basename(path))
        try:
            with open(file_path, "rb") as f:
                data = f.read()
            stamp = os.path.getmtime(file_path)
        except OSError:
            self.send_response(404)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        if server.mode == "wrongrange" and self.headers.get("Range"):
            self.send_response(206)
            self.send_header("Content-Range", f"bytes 0-{len(data) - 1}/{len(data)}")
        else:
            self.send_response(200)
        self.send_header("Content-Length", str(len(data)))
        self.send_header("Last-Modified", self.date_time_string(int(stamp)))
        self.end_headers()
        self.wfile.write(data[:len(data) // 2] if server.mode == "shortbody" else data)


def file_server_class(protocol):
    class Handler(FileServerHandler):
        protocol_version = protocol
    return Handler


# ---- raw HTTP server: answers no real server sends ------------------------

RAW_BODY = b"0123456789"


def raw_answer(path, request):
    if path == "/echo":
        return b"HTTP/1.1 200 OK\r\nContent-Length: %d\r\n\r\n" % len(request) + request
    if path == "/noend":
        return b"HTTP/1.1 200 OK\r\n" + b"X-Filler: " + b"a" * 5000
    if path == "/lower":
        return b"HTTP/1.1 200 OK\r\ncontent-length: 10\r\netag: \"low\"\r\n\r\n" + RAW_BODY
    if path == "/noloc":
        return b"HTTP/1.1 302 Found\r\nContent-Length: 0\r\n\r\n"
    if path == "/badstatus":
        return b"HTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n" + RAW_BODY
    if path == "/notfound":
        return b"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n"
    if path == "/etaginvalue":
        return (b"HTTP/1.1 200 OK\r\nX-Note: see ETag: \"fake\"\r\nX-Orig-Content-Length: 99\r\n"
                b"Content-Length: 10\r\n\r\n" + RAW_BODY)
    if path == "/loop":
        return b"HTTP/1.1 302 Found\r\nLocation: %s\r\nContent-Length: 0\r\n\r\n" % raw_url(b"/loop")
    if path.startswith("/hops/"):
        n = int(path[6:])
        target = raw_url(b"/hops/%d" % (n - 1)) if n > 0 else raw_url(b"/echo")
        return b"HTTP/1.1 302 Found\r\nLocation: %s\r\nContent-Length: 0\r\n\r\n" % target
    if path == "/toftp":
        return b"HTTP/1.1 302 Found\r\nLocation: ftp://127.0.0.1/file\r\nContent-Length: 0\r\n\r\n"
    return b"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n"


RAW_PORT = [0]


def raw_url(path):
    return b"http://127.0.0.1:%d" % RAW_PORT[0] + path


class RawHandler(socketserver.BaseRequestHandler):
    def handle(self):
        conn = self.request
        conn.settimeout(30)
        try:
            request = read_header(conn)
            line = request.split(b"\r\n", 1)[0].split(b" ")
            target = line[1].decode("latin-1") if len(line) > 1 else ""
            path = target.split("?", 1)[0]
            if path == "/stall":
                conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n" + RAW_BODY)
                # Holds the rest back; the client's idle limit must end the read.
                conn.settimeout(20)
                try:
                    conn.recv(1)
                except OSError:
                    pass
                return
            conn.sendall(raw_answer(path, request))
            if path == "/noend":
                conn.settimeout(10)
                try:
                    conn.recv(1)
                except OSError:
                    pass
        except OSError:
            pass


# ---- CONNECT proxy that checks what the client sends ----------------------

def relay(a, b):
    def pump(src, dst):
        try:
            while True:
                data = src.recv(4096)
                if not data:
                    break
                dst.sendall(data)
        except OSError:
            pass
        finally:
            for s in (src, dst):
                try:
                    s.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass
    t = threading.Thread(target=pump, args=(b, a), daemon=True)
    t.start()
    pump(a, b)
    t.join(30)


def open_tunnel(conn, request, status=b"HTTP/1.1 200 Connection established"):
    target = request.split(b"\r\n", 1)[0].split(b" ")[1].decode()
    host, port = target.rsplit(":", 1)
    upstream = socket.create_connection((host, int(port)), timeout=30)
    conn.sendall(status + b"\r\n\r\n")
    relay(conn, upstream)
    upstream.close()


def header_value(request, name):
    for line in request.split(b"\r\n")[1:]:
        if line.lower().startswith(name.lower() + b":"):
            return line.split(b":", 1)[1].strip()
    return None


def check_negotiate(value):
    if not value or not value.startswith(b"NTLM "):
        return False
    message = base64.b64decode(value[5:])
    return message == b"NTLMSSP\0" + (1).to_bytes(4, "little") + (0xB203).to_bytes(4, "little") + bytes(16)


def check_authenticate(value):
    if not value or not value.startswith(b"NTLM "):
        return False
    m = base64.b64decode(value[5:])
    if len(m) < 64 or m[:8] != b"NTLMSSP\0" or int.from_bytes(m[8:12], "little") != 3:
        return False
    if int.from_bytes(m[60:64], "little") != 0x8201:
        return False

    def field(at):
        length = int.from_bytes(m[at:at + 2], "little")
        offset = int.from_bytes(m[at + 4:at + 8], "little")
        return m[offset:offset + length]
    user = field(36)
    if int.from_bytes(m[40:44], "little") != 64 or user != PROXY_USER.encode("utf-16-le"):
        return False
    return field(20) == NT_RESPONSE_FOR_PASSWORD and field(12) == NT_RESPONSE_FOR_PASSWORD


def challenge_message():
    m = bytearray(40)
    m[0:8] = b"NTLMSSP\0"
    m[8:12] = (2).to_bytes(4, "little")
    m[12:20] = (0).to_bytes(2, "little") * 2 + (40).to_bytes(4, "little")
    m[20:24] = (0x8201).to_bytes(4, "little")
    m[24:32] = NTLM_CHALLENGE
    return base64.b64encode(bytes(m))


PAGE_407 = b"<html><body>Proxy authentication required</body></html>\r\n" * 20


class CheckingProxyHandler(socketserver.BaseRequestHandler):
    """Modes by server: 'both' offers Basic and NTLM and accepts only a
    correct NTLM exchange; 'lower' opens tunnels with a lower-case status
    line; 'bare' sends a 407 without Proxy-Authenticate and accepts the plain
    credentials line."""

    def handle(self):
        conn = self.request
        conn.settimeout(30)
        mode = self.server.mode
        try:
            request = read_header(conn)
            if mode == "lower":
                open_tunnel(conn, request, b"http/1.1 200 connection established")
                return
            auth = header_value(request, b"Proxy-Authorization")
            if mode == "bare":
                if auth == (PROXY_USER + ":" + PROXY_PASSWORD).encode():
                    open_tunnel(conn, request)
                else:
                    conn.sendall(b"HTTP/1.1 407 Proxy Authentication Required\r\nContent-Length: 0\r\n\r\n")
                return
            if auth is None:
                conn.sendall(b"HTTP/1.1 407 Proxy Authentication Required\r\n"
                             b"Proxy-Authenticate: Basic realm=\"check\"\r\n"
                             b"Proxy-Authenticate: NTLM\r\nContent-Length: 0\r\nConnection: close\r\n\r\n")
                return
            if not check_negotiate(auth):
                conn.sendall(b"HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n")
                return
            conn.sendall(b"HTTP/1.1 407 Proxy Authentication Required\r\n"
                         b"Proxy-Authenticate: NTLM " + challenge_message() + b"\r\n"
                         b"Content-Length: %d\r\nConnection: keep-alive\r\n\r\n" % len(PAGE_407) + PAGE_407)
            request = read_header(conn)
            if request.startswith(b"CONNECT ") and check_authenticate(header_value(request, b"Proxy-Authorization")):
                open_tunnel(conn, request)
            else:
                conn.sendall(b"HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n")
        except OSError:
            pass


# ---- the real proxies ------------------------------------------------------

def tinyproxy_config(run, port):
    return f"""User nobody
Group nogroup
Port {port}
Listen {HOST}
Timeout 60
MaxClients 20
LogFile "{run}/tinyproxy.log"
LogLevel Info
PidFile "{run}/tinyproxy.pid"
Allow 127.0.0.1
BasicAuth {PROXY_USER} {PROXY_PASSWORD}
DisableViaHeader Yes
"""


def squid_config(run, port):
    return f"""http_port {HOST}:{port}
pid_filename {run}/squid.pid
cache_log {run}/squid-cache.log
access_log {run}/squid-access.log
cache deny all
cache_mem 1 MB
coredump_dir {run}
cache_effective_user proxy
netdb_filename none
shutdown_lifetime 1 seconds
dns_v4_first on
auth_param ntlm program /usr/lib/squid/ntlm_fake_auth
auth_param ntlm children 2
acl authed proxy_auth REQUIRED
http_access allow authed
http_access deny all
"""


def dante_config(run, port, open_port, blocked_port):
    return f"""logoutput: {run}/danted.log
internal: {HOST} port = {port}
external: {HOST}
clientmethod: none
socksmethod: none
user.privileged: root
user.unprivileged: nobody
client pass {{
    from: 127.0.0.1/32 to: 0.0.0.0/0
}}
socks block {{
    from: 0.0.0.0/0 to: 127.0.0.1/32 port = {blocked_port}
    log: connect
}}
socks pass {{
    from: 0.0.0.0/0 to: 127.0.0.1/32 port = {open_port}
    log: connect
}}
"""


def wait_listening(port, deadline_s):
    end = time.time() + deadline_s
    while time.time() < end:
        try:
            with socket.create_connection((HOST, port), timeout=1):
                return True
        except OSError:
            time.sleep(0.1)
    return False


def supervise(run, ready_path):
    children = []
    servers = []
    ports = {}

    def serve(name, server_class, handler, **attrs):
        server = server_class((HOST, 0), handler)
        for k, v in attrs.items():
            setattr(server, k, v)
        ports[name] = server.server_address[1]
        threading.Thread(target=server.serve_forever, daemon=True).start()
        servers.append(server)
        return ports[name]

    def spawn(name, argv, port):
        log = open(os.path.join(run, name + ".out"), "wb")
        children.append(subprocess.Popen(argv, stdout=log, stderr=subprocess.STDOUT,
                                         stdin=subprocess.DEVNULL, cwd=run))
        ports[name] = port

    RAW_PORT[0] = serve("raw", ThreadingServer, RawHandler)
    serve("http10", ThreadingHttpServer, Http10Handler)
    serve("checking_proxy", ThreadingServer, CheckingProxyHandler, mode="both")
    serve("lower_proxy", ThreadingServer, CheckingProxyHandler, mode="lower")
    serve("bare_proxy", ThreadingServer, CheckingProxyHandler, mode="bare")
    ports["closed"] = free_port()
    for name, protocol in (("norange", "HTTP/1.1"), ("wrongrange", "HTTP/1.1"),
                           ("http10files", "HTTP/1.0"), ("shortbody", "HTTP/1.1")):
        serve(name, ThreadingHttpServer, file_server_class(protocol), mode=name,
              www=os.path.join(run, "www"), log_path=os.path.join(run, name + ".log"),
              log_lock=threading.Lock())

    def write(name, text):
        path = os.path.join(run, name)
        with open(path, "w") as f:
            f.write(text)
        return path

    port = free_port()
    spawn("nginx", ["nginx", "-p", run, "-c", write("nginx.conf", nginx_config(run, port))], port)
    port = free_port()
    spawn("tinyproxy", ["tinyproxy", "-d", "-c", write("tinyproxy.conf", tinyproxy_config(run, port))], port)
    port = free_port()
    spawn("microsocks", ["microsocks", "-i", HOST, "-p", str(port)], port)
    port = free_port()
    spawn("microsocks_auth", ["microsocks", "-i", HOST, "-p", str(port), "-u", SOCKS_USER, "-P", SOCKS_PASSWORD], port)
    port = free_port()
    spawn("dante", ["danted", "-f", write("danted.conf", dante_config(run, port, ports["nginx"], ports["raw"])),
                    "-p", os.path.join(run, "danted.pid"), "-N", "1"], port)
    port = free_port()
    spawn("squid", ["squid", "-N", "-f", write("squid.conf", squid_config(run, port))], port)

    for name in ("nginx", "tinyproxy", "microsocks", "microsocks_auth", "dante", "squid"):
        if not wait_listening(ports[name], 20):
            ports[name] = 0  # the tests of this server report it missing

    with open(ready_path + ".tmp", "w") as f:
        f.write(f"run {run}\n")
        for name, value in sorted(ports.items()):
            f.write(f"{name} {value}\n")
    os.replace(ready_path + ".tmp", ready_path)

    stop = threading.Event()
    signal.signal(signal.SIGTERM, lambda *_: stop.set())
    stop.wait(LIFETIME_S)
    for child in children:
        child.terminate()
    for child in children:
        try:
            child.wait(10)
        except subprocess.TimeoutExpired:
            child.kill()
    for server in servers:
        server.shutdown()


def start(base):
    os.makedirs(base, exist_ok=True)
    stop(base)
    # The last run's folder stays for its logs until the next run starts.
    for old in os.listdir(base):
        if old.startswith("run."):
            shutil.rmtree(os.path.join(base, old), ignore_errors=True)
    run = tempfile.mkdtemp(prefix="run.", dir=base)
    os.chmod(run, 0o777)
    ready = os.path.join(base, "ports.txt")
    if os.path.exists(ready):
        os.remove(ready)
    pid = os.fork()
    if pid == 0:
        os.setsid()
        devnull = os.open(os.devnull, os.O_RDWR)
        for fd in (0, 1, 2):
            os.dup2(devnull, fd)
        try:
            supervise(run, ready)
        finally:
            os._exit(0)
    with open(os.path.join(base, "supervisor.pid"), "w") as f:
        f.write(str(pid))
    end = time.time() + 60
    while time.time() < end and not os.path.exists(ready):
        time.sleep(0.1)
    if not os.path.exists(ready):
        print("net_servers: the servers did not come up", file=sys.stderr)
        stop(base)
        return 1
    print(open(ready).read(), end="")
    return 0


def stop(base):
    pid_path = os.path.join(base, "supervisor.pid")
    if not os.path.exists(pid_path):
        return 0
    pid = int(open(pid_path).read())
    try:
        os.kill(pid, signal.SIGTERM)
        end = time.time() + 30
        while time.time() < end:
            os.kill(pid, 0)
            time.sleep(0.1)
        # Still there: the whole session goes (the supervisor leads it).
        os.killpg(pid, signal.SIGKILL)
    except (ProcessLookupError, ChildProcessError):
        pass
    os.remove(pid_path)
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 3 or sys.argv[1] not in ("start", "stop"):
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    sys.exit(start(sys.argv[2]) if sys.argv[1] == "start" else stop(sys.argv[2]))

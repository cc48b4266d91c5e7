// Answers the boxes a test's UI thread runs modally: a worker thread watches
// that thread's visible dialogs and, for each expected box in turn, records
// the texts of its controls and posts the expected command to it. Message
// boxes of ShowLobbyMessage are answered through its hook instead.
#pragma once

#include "shell/lobby_message.h"

#include <windows.h>

#include <atomic>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace roomtest {

class DialogAnswers {
public:
    DialogAnswers() : m_ui(GetCurrentThreadId()), m_worker([this] { Run(); }) { }
    ~DialogAnswers()
    {
        m_stop = true;
        m_worker.join();
    }
    DialogAnswers(const DialogAnswers&) = delete;
    DialogAnswers& operator=(const DialogAnswers&) = delete;

    // The next box whose texts contain `part` gets WM_COMMAND `command`.
    void Expect(const std::string& part, int command)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_steps.push_back({part, command});
    }
    // The texts of the boxes answered so far, in order.
    std::vector<std::string> Seen()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_seen;
    }
    size_t Pending()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_steps.size();
    }

private:
    struct Step {
        std::string part;
        int command;
    };

    static std::string Texts(HWND dialog)
    {
        std::string all;
        for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
            char text[512] = {};
            GetWindowTextA(c, text, sizeof text);
            all += text;
            all += "|";
        }
        return all;
    }

    void Run()
    {
        while (!m_stop) {
            Sleep(15);
            std::lock_guard<std::mutex> hold(m_lock);
            if (m_steps.empty())
                continue;
            m_found = nullptr;
            m_part = &m_steps.front().part;
            EnumThreadWindows(m_ui, &DialogAnswers::Look, reinterpret_cast<LPARAM>(this));
            if (!m_found)
                continue;
            m_answered.push_back(m_found);
            m_seen.push_back(m_foundText);
            PostMessageA(m_found, WM_COMMAND, MAKEWPARAM(m_steps.front().command, BN_CLICKED), 0);
            m_steps.pop_front();
        }
    }

    static BOOL CALLBACK Look(HWND window, LPARAM self)
    {
        auto* me = reinterpret_cast<DialogAnswers*>(self);
        char cls[32] = {};
        GetClassNameA(window, cls, sizeof cls);
        if (std::string(cls) != "#32770" || !IsWindowVisible(window))
            return TRUE;
        for (HWND done : me->m_answered) {
            if (done == window)
                return TRUE;
        }
        std::string texts = Texts(window);
        if (texts.find(*me->m_part) == std::string::npos)
            return TRUE;
        me->m_found = window;
        me->m_foundText = texts;
        return FALSE;
    }

    DWORD m_ui;
    std::atomic<bool> m_stop{false};
    std::mutex m_lock;
    std::deque<Step> m_steps;
    std::vector<std::string> m_seen;
    std::vector<HWND> m_answered;
    HWND m_found = nullptr;
    std::string m_foundText;
    const std::string* m_part = nullptr;
    std::thread m_worker;
};

// ShowLobbyMessage's boxes: each text recorded, answered from a queue
// (IDOK when the queue is empty).
class LobbyMessages {
public:
    LobbyMessages()
    {
        s_current = this;
        m_previous = SetLobbyMessageBox(&LobbyMessages::Show);
    }
    ~LobbyMessages()
    {
        SetLobbyMessageBox(m_previous);
        s_current = nullptr;
    }
    std::vector<std::string> texts;
    std::vector<UINT> flags;
    std::deque<int> answers;

private:
    static int Show(HWND, const char* text, const char*, UINT style)
    {
        LobbyMessages* me = s_current;
        me->texts.push_back(text);
        me->flags.push_back(style);
        if (me->answers.empty())
            return IDOK;
        int answer = me->answers.front();
        me->answers.pop_front();
        return answer;
    }
    static inline LobbyMessages* s_current = nullptr;
    LobbyMessageBoxFn m_previous = nullptr;
};

}  // namespace roomtest

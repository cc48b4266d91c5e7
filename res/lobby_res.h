// Resource ids of the Lobby program itself (the shell's are in
// res/shell_res.h).
#pragma once

// Shown when OLE cannot be started.
#define IDS_OLE_INIT_FAILED 100

// The chime the room plays when another player calls the user (WAVE).
#define IDR_CALL_SOUND 189

/*
 * Finds the winmm joysticks and reads them into the same DIJOYSTATE the other pads fill, with axes
 * scaled to -1000..1000 around a dead zone.
 */
#include "engine/core/input/joystick_function_pads.h"

#include "engine/core/frame/system_functions.h"
#include "engine/core/memory/log.h"
#include "platform/user/winmm.h"

void FindJoystickFunctionPads() {
    LogIndentIn();
    int count = 0;
    // Stops at the first id that does not answer, or at once when joyGetDevCapsA is not loaded.
    for (UINT id = 0; id < kMaxJoypads && systemFunctions.joyGetDevCapsA; ++id) {
        JOYCAPSA caps = {};
        if (systemFunctions.joyGetDevCapsA(id, &caps, sizeof(caps)) != JOYERR_NOERROR) break;
        JoypadRecord& pad = inputState.pads[count++];
        pad.xinputPad = -1;
        pad.hasZAndR = (caps.wCaps & JOYCAPS_HASZ) && (caps.wCaps & JOYCAPS_HASR) ? 1 : 0;
        pad.deadZone = kDefaultPadDeadZone;
        ClearPadState(&pad.state);
    }
    inputState.padCount = count;
    LogPrintf("パッドの数は %d 個です\n", count);
    LogIndentOut();
}

void UpdateJoystickFunctionPad(int index, JoypadRecord& pad) {
    JOYINFOEX info = {};
    info.dwSize = sizeof(info);
    info.dwFlags = JOY_RETURNALL;
    DIJOYSTATE& state = pad.state;
    if (!systemFunctions.joyGetPosEx || systemFunctions.joyGetPosEx(UINT(index), &info) != JOYERR_NOERROR) {
        ClearPadState(&state);
        return;
    }
    state.lX = JoystickFunctionAxis(info.dwXpos, pad.deadZone);
    state.lY = JoystickFunctionAxis(info.dwYpos, pad.deadZone);
    // Z, R and U are read only for joysticks that reported both Z and R.
    state.lZ = pad.hasZAndR ? JoystickFunctionAxis(info.dwZpos, pad.deadZone) : 0;
    state.lRz = pad.hasZAndR ? JoystickFunctionAxis(info.dwRpos, pad.deadZone) : 0;
    state.lRx = pad.hasZAndR ? JoystickFunctionAxis(info.dwUpos, pad.deadZone) : 0;
    for (int button = 0; button < 24; ++button)
        state.rgbButtons[button] = (info.dwButtons >> button) & 1 ? 0x80 : 0;
}

int32_t JoystickFunctionAxis(uint32_t raw, uint32_t deadZone) {
    if (raw == 0) return -1000;
    if (raw == 32767) return 0;
    if (raw == 65535) return 1000;
    // The 16.16 dead zone is halved into 0..32768 units: with the default 22937, dz is 11468 and h
    // is 21300, so raw 10000 gives -530, raw 60000 gives 740, and raw from 21300 to 44236 gives 0.
    uint32_t dz = (deadZone * 32768u) >> 16;
    uint32_t h = 32768u - dz;
    if (raw < h) return -int32_t((h - raw) * 1000u / h);
    if (raw > dz + 32768u) return int32_t(((raw - dz) * 1000u - 32768000u) / h);
    return 0;
}

// The sound system's public face, as the application shell and the game
// call it. Everything here runs on the GUI thread.
#pragma once
#include <cstdint>

// Starts the sound system for the window (which also receives the
// end-of-play notifications). Without a sound device the system stays
// quiet and every play is dropped.
void sndInit(void* window);
// Whether sound buffers created from now on stay audible while another
// program has the focus.
void sndSetGlobalFocus(int flag);
// Volume of the effects group, 0..100; 0 or less switches the group off and
// stops its sounds.
void sndSetVolume(int volume);
// Plays a sound file (or one of its numbered variants, picked by rand) once
// at the listener's position.
void sndPlayFile(const char* path);
// Stops and frees what the system holds and shuts the device down.
void sndShutdown();

// Posting of window messages for the end-of-play notification (MM_MCINOTIFY,
// wParam 1 or 8, lParam 0x44530000 + channel); installed by the
// application, none by default.
using SndNotifyPoster = void (*)(void* window, unsigned message, uintptr_t wParam, intptr_t lParam);
void sndSetNotifyPoster(SndNotifyPoster poster);

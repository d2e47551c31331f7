// Plugs the sound system and the music player into the shell's sound hooks.
#pragma once

// Installs the hooks; call before start-up.
void InstallSoundSystem();

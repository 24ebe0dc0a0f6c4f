#pragma once
// Plays the new-order chime on the default sound output. Without a sound
// device (a server, CI, a virtual display) or when the output fails, nothing
// is played and nothing is reported: a missed chime must not disturb the till.

class QObject;

// The output lives under `owner` and is let go a second after the start.
void playOrderChime(QObject* owner);

// The PC speaker's hardware as the music player programs it: counter 2 of the interval timer
// (control port 0x43, data port 0x42) and the speaker gate in port 0x61. What sounds is what
// this model says: a square wave of 1193180 / divisor Hz while bits 0 (counter 2 gate) and 1
// (speaker data) of port 0x61 are set and counter 2 holds a loaded count, silence otherwise,
// changing at once. Each change is handed to the host, which renders it (runtime/host.h).
#pragma once

#include <cstdint>
#include <optional>

#include "runtime/host.h"

namespace brakmor {

inline constexpr uint16_t kTimerControlPort = 0x43;
inline constexpr uint16_t kCounter2Port = 0x42;
inline constexpr uint16_t kSpeakerGatePort = 0x61;

// Counter 2, low byte then high byte, mode 3 (square wave), binary counting.
inline constexpr uint8_t kCounter2SquareWave = 0xB6;
inline constexpr uint8_t kGateAndSpeakerBits = 0x03;
inline constexpr uint8_t kToneOffMask = 0xF8;  // clears bits 0 to 2, keeps 3 to 7

class SpeakerPorts {
public:
    explicit SpeakerPorts(Host& host) : host_(host) {}
    SpeakerPorts(const SpeakerPorts&) = delete;
    SpeakerPorts& operator=(const SpeakerPorts&) = delete;

    void Out(uint16_t port, uint8_t value);
    uint8_t In(uint16_t port) const;

    // The divisor whose tone sounds now (0 stands for 65536), or nothing for silence.
    std::optional<uint16_t> SoundingDivisor() const;

private:
    bool Sounding() const;
    void Changed(bool wasSounding, bool restarted);

    Host& host_;
    uint8_t gatePort_ = 0;      // port 0x61 as last written
    uint16_t count_ = 0;        // counter 2's count
    bool countLoaded_ = false;  // a whole count has been written since the control word
    bool expectHighByte_ = false;
    uint8_t lowByte_ = 0;
};

// The two speaker operations of the sequencer: four and three port accesses.
void ToneOn(SpeakerPorts& ports, uint16_t divisor);
void ToneOff(SpeakerPorts& ports);

}  // namespace brakmor

// Counter 2 and port 0x61, and the speaker operations on them.
#include "music/speaker_ports.h"

namespace brakmor {

// Port writes update a small model of counter 2 and the gate, and the host is told only when the
// sound changes. Out notes whether a tone sounded before the write, alters the state and leaves
// the comparison to Changed. ToneOn and ToneOff go through the same ports.
bool SpeakerPorts::Sounding() const {
    return (gatePort_ & kGateAndSpeakerBits) == kGateAndSpeakerBits && countLoaded_;
}

std::optional<uint16_t> SpeakerPorts::SoundingDivisor() const {
    if (!Sounding()) {
        return std::nullopt;
    }
    return count_;
}

void SpeakerPorts::Out(uint16_t port, uint8_t value) {
    const bool wasSounding = Sounding();
    bool restarted = false;
    switch (port) {
        case kTimerControlPort:
            // Only counter 2 is modelled. A control word stops it until a new count is written
            // (low byte, then high byte).
            if ((value & 0xC0) == 0x80) {
                countLoaded_ = false;
                // Forgets a half-written count, so that the next data byte is taken as a low byte
                // again.
                expectHighByte_ = false;
            }
            break;
        case kCounter2Port:
            if (!expectHighByte_) {
                lowByte_ = value;
                expectHighByte_ = true;
            } else {
                // Bytes 0xA9 then 0x04 give 0x04A9, a divisor of 1193.
                count_ = static_cast<uint16_t>(lowByte_ | (value << 8));
                expectHighByte_ = false;
                countLoaded_ = true;
                restarted = true;  // a new count starts a fresh wave
            }
            break;
        case kSpeakerGatePort:
            gatePort_ = value;
            break;
        default:
            break;
    }
    Changed(wasSounding, restarted);
}

uint8_t SpeakerPorts::In(uint16_t port) const {
    return port == kSpeakerGatePort ? gatePort_ : 0xFF;
}

// Writing the gate bits again during a tone reports nothing, while a new count restarts it even at
// the same pitch. A count loaded with the gate shut stays silent until the gate opens.
void SpeakerPorts::Changed(bool wasSounding, bool restarted) {
    const bool sounding = Sounding();
    if (sounding && (!wasSounding || restarted)) {
        host_.SpeakerOn(count_);
    } else if (!sounding && wasSounding) {
        host_.SpeakerOff();
    }
}

// The control word ends a sounding tone. The new one starts at the high byte if the gate is
// already open, otherwise at the gate write, so the host gets one SpeakerOn either way.
void ToneOn(SpeakerPorts& ports, uint16_t divisor) {
    ports.Out(kTimerControlPort, kCounter2SquareWave);
    ports.Out(kCounter2Port, static_cast<uint8_t>(divisor & 0xFF));
    ports.Out(kCounter2Port, static_cast<uint8_t>(divisor >> 8));
    ports.Out(kSpeakerGatePort, ports.In(kSpeakerGatePort) | kGateAndSpeakerBits);
}

// The count stays loaded, so opening the gate alone would sound it again.
void ToneOff(SpeakerPorts& ports) {
    ports.Out(kSpeakerGatePort, ports.In(kSpeakerGatePort) & kToneOffMask);
}

}  // namespace brakmor

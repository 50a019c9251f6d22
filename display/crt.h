// The text console and the keyboard: an 80x25 screen of code-page-437 cells, number input with
// line editing, key polling, and the Ctrl+Break check made after every write and key read.
//
// Key codes come from the host into a small type-ahead buffer. An extended key is two codes, 0
// and then its scan code. A break request empties the buffer and leaves a single 0 in it, as
// the PC's keyboard handler does, so that a loop waiting on KeyPressed also sees it.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>

#include "runtime/host.h"
#include "runtime/runtime.h"
#include "runtime/video.h"

namespace brakmor {

// The longest line ReadLn takes, and the longest run of characters it converts to a number.
inline constexpr size_t kMaxInputLine = 126;
inline constexpr size_t kMaxNumberRun = 32;
// Keys typed ahead beyond this wait in the host until there is room again.
inline constexpr size_t kKeyBufferSize = 64;

class Crt final : public InputSink {
public:
    Crt(Runtime& runtime, Video& video);

    // Console start-up: takes the colours at the cursor, attaches the screen to the host,
    // installs the break handlers and joins the closing sequence.
    void Start();

    void ClrScr();
    void GotoXY(int16_t column, int16_t row);
    void Write(std::string_view text);
    void Write(int32_t value);
    void WriteLn(std::string_view text = {});
    // Line input keeps printable characters and Tab (echoed as a blank); Backspace erases one
    // character, Esc the line, Enter ends it; extended keys and other control codes are dropped.

    // Reads a line and discards it.
    void ReadLn();
    // Reads one integer (decimal, or hexadecimal after "$") and discards the rest of its line.
    int32_t ReadLnInteger();
    bool KeyPressed();
    uint8_t ReadKey();
    void Delay(uint16_t milliseconds);

    // Keys the program types itself (a replay's): they reach the buffer before the keyboard's.
    void TypeAhead(std::string_view codes);
    // While a replay plays, of the keyboard's keys only Esc comes through; breaks still do.
    void SetKeyboardIgnored(bool ignored);
    // Told of every code ReadKey hands out; a recording listens here during play.
    std::function<void(uint8_t)> keyReadHook;
    // The codes waiting to be read, oldest first (typed-ahead ones included); none while a break
    // is pending, whose 0 is no key.
    std::string WaitingCodes() const;
    // The last line read by ReadLn, as typed.
    const std::string& lastLine() const { return lastLine_; }

    // InputSink: what the host delivers.
    void Key(uint8_t code) override;
    void Break() override;
    // The keyboard waits while typed-ahead keys are still to go in, so they keep their order.
    bool HasKeyRoom() const override {
        return keyBuffer_.size() < kKeyBufferSize && typedAhead_.empty();
    }
    ConsoleWait Waiting() const override;

    bool closed() const { return closed_; }

private:
    void PutChar(uint8_t c);
    void LineFeed();
    void Output(std::string_view text);  // writes without the break check
    void CheckBreak();
    void Pump();
    std::string ReadLine(bool number);

    Runtime& runtime_;
    Video& video_;
    Host& host_;
    uint8_t textAttr_ = 0x07;
    // The keys typed and not yet read, in a ring of fixed size: polling allocates nothing.
    struct KeyBuffer {
        std::array<uint8_t, kKeyBufferSize> codes{};
        size_t first = 0;
        size_t count = 0;

        size_t size() const { return count; }
        bool empty() const { return count == 0; }
        void clear() { count = 0; }
        void push_back(uint8_t code) { codes[(first + count++) % codes.size()] = code; }
        uint8_t front() const { return codes[first]; }
        void pop_front() {
            first = (first + 1) % codes.size();
            --count;
        }
    };
    KeyBuffer keyBuffer_;
    std::deque<uint8_t> typedAhead_;
    bool keyboardIgnored_ = false;
    bool droppingScanCode_ = false;
    std::string lastLine_;
    bool breakPending_ = false;
    bool closed_ = false;
    int emptyPolls_ = 0;          // KeyPressed calls in a row that found nothing
    uint64_t versionAtPoll_ = 0;  // the video memory's version at the last of them
    const std::string* lineBeingRead_ = nullptr;
    bool readingNumber_ = false;
};

// The value of a run of non-blank characters as ReadLn takes it: an optional sign, then decimal
// digits or "$" and hexadecimal digits, in the 32-bit range; false for anything else.
bool ParseInteger(std::string_view run, int32_t& value);

}  // namespace brakmor

// The text console over video memory and the host's keys.
#include "display/crt.h"

#include <algorithm>
#include <cstdint>

namespace brakmor {
namespace {

constexpr uint8_t kBackspace = 8;
constexpr uint8_t kTab = 9;
constexpr uint8_t kLineFeed = 10;
constexpr uint8_t kCarriageReturn = 13;
constexpr uint8_t kEscape = 27;
constexpr uint8_t kBell = 7;
// The longest a key wait sleeps between looks at the host; the host wakes it sooner when a key
// arrives or a frame is due.
constexpr int64_t kKeyWaitMicros = 50'000;
// Empty KeyPressed polls in a row with nothing drawn in between that make a loop one that only
// waits for a key.
constexpr int kBusyPolls = 3;

bool IsBlank(char c) {
    return static_cast<unsigned char>(c) <= ' ';
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

}  // namespace

bool ParseInteger(std::string_view run, int32_t& value) {
    size_t i = 0;
    bool negative = false;
    if (i < run.size() && (run[i] == '+' || run[i] == '-')) {
        negative = run[i] == '-';
        ++i;
    }
    if (i < run.size() && run[i] == '$') {
        // Hexadecimal gives a 32-bit pattern: $FFFFFFFF is -1, as the pattern reads signed.
        ++i;
        if (i == run.size())
            return false;
        uint64_t magnitude = 0;
        for (; i < run.size(); ++i) {
            const int digit = HexDigit(run[i]);
            if (digit < 0)
                return false;
            magnitude = magnitude * 16 + static_cast<uint64_t>(digit);
            if (magnitude > 0xFFFF'FFFFu)
                return false;
        }
        const auto pattern = static_cast<uint32_t>(magnitude);
        value = static_cast<int32_t>(negative ? 0u - pattern : pattern);
        return true;
    }
    if (i == run.size())
        return false;
    int64_t magnitude = 0;
    for (; i < run.size(); ++i) {
        if (run[i] < '0' || run[i] > '9')
            return false;
        magnitude = magnitude * 10 + (run[i] - '0');
        if (magnitude > 2'147'483'648LL)
            return false;
    }
    if (!negative && magnitude > 2'147'483'647LL)
        return false;
    value = static_cast<int32_t>(negative ? -magnitude : magnitude);
    return true;
}

Crt::Crt(Runtime& runtime, Video& video)
    : runtime_(runtime), video_(video), host_(runtime.host()) {}

void Crt::Start() {
    const TextScreen& text = video_.text;
    textAttr_ = text.At(text.cursorColumn, text.cursorRow).attribute & 0x7F;  // blinking off
    host_.AttachVideo(video_);
    host_.InstallBreakHandlers();
    runtime_.closeConsole = [this] {
        closed_ = true;
        host_.Present();
    };
}

void Crt::ClrScr() {
    for (TextCell& cell : video_.text.cells) {
        cell = {' ', textAttr_};
    }
    video_.text.cursorColumn = 1;
    video_.text.cursorRow = 1;
    video_.MarkText(1, 1, kTextColumns, kTextRows);
}

void Crt::GotoXY(int16_t column, int16_t row) {
    if (column < 1 || column > kTextColumns || row < 1 || row > kTextRows) {
        return;
    }
    // Only the cursor moves, which the host draws over the picture by itself.
    video_.text.cursorColumn = column;
    video_.text.cursorRow = row;
}

void Crt::LineFeed() {
    TextScreen& text = video_.text;
    if (text.cursorRow < kTextRows) {
        ++text.cursorRow;
        return;
    }
    for (int row = 1; row < kTextRows; ++row) {
        for (int column = 1; column <= kTextColumns; ++column) {
            text.At(column, row) = text.At(column, row + 1);
        }
    }
    for (int column = 1; column <= kTextColumns; ++column) {
        text.At(column, kTextRows) = {' ', textAttr_};
    }
    video_.MarkText(1, 1, kTextColumns, kTextRows);
}

void Crt::PutChar(uint8_t c) {
    TextScreen& text = video_.text;
    switch (c) {
        case kBell:
            return;
        case kBackspace:
            // Steps back over the wrap too, so that erasing an echoed long line erases all of it.
            if (text.cursorColumn > 1) {
                --text.cursorColumn;
            } else if (text.cursorRow > 1) {
                text.cursorColumn = kTextColumns;
                --text.cursorRow;
            }
            return;
        case kCarriageReturn:
            text.cursorColumn = 1;
            return;
        case kLineFeed:
            LineFeed();
            return;
        default:
            text.At(text.cursorColumn, text.cursorRow) = {c, textAttr_};
            video_.MarkText(text.cursorColumn, text.cursorRow, text.cursorColumn, text.cursorRow);
            if (++text.cursorColumn > kTextColumns) {
                text.cursorColumn = 1;
                LineFeed();
            }
    }
}

void Crt::Output(std::string_view text) {
    if (closed_) {
        return;
    }
    for (const char c : text) {
        PutChar(static_cast<uint8_t>(c));
    }
}

void Crt::CheckBreak() {
    Pump();
    if (!breakPending_) {
        return;
    }
    breakPending_ = false;
    keyBuffer_.clear();
    Output("^C\r\n");
    runtime_.Halt(255);
}

void Crt::Write(std::string_view text) {
    Output(text);
    CheckBreak();
}

void Crt::Write(int32_t value) {
    Write(std::to_string(value));
}

void Crt::WriteLn(std::string_view text) {
    Output(text);
    Output("\r\n");
    CheckBreak();
}

void Crt::Pump() {
    while (!typedAhead_.empty() && keyBuffer_.size() < kKeyBufferSize) {
        keyBuffer_.push_back(typedAhead_.front());
        typedAhead_.pop_front();
    }
    host_.PumpInput(*this);
}

void Crt::TypeAhead(std::string_view codes) {
    typedAhead_.insert(typedAhead_.end(), codes.begin(), codes.end());
}

std::string Crt::WaitingCodes() const {
    std::string codes;
    if (breakPending_) {
        return codes;
    }
    for (size_t i = 0; i < keyBuffer_.count; ++i) {
        codes += static_cast<char>(keyBuffer_.codes[(keyBuffer_.first + i) % kKeyBufferSize]);
    }
    codes.append(typedAhead_.begin(), typedAhead_.end());
    return codes;
}

void Crt::SetKeyboardIgnored(bool ignored) {
    keyboardIgnored_ = ignored;
    droppingScanCode_ = false;
}

void Crt::Key(uint8_t code) {
    if (keyboardIgnored_) {
        // An extended key is dropped whole: its scan code may equal Esc's code.
        const bool scanCode = droppingScanCode_;
        droppingScanCode_ = code == 0 && !scanCode;
        if (scanCode || code != kEscape)
            return;
    }
    if (keyBuffer_.size() < kKeyBufferSize) {
        keyBuffer_.push_back(code);
    }
}

void Crt::Break() {
    breakPending_ = true;
    keyBuffer_.clear();
    keyBuffer_.push_back(0);
}

bool Crt::KeyPressed() {
    Pump();
    if (!keyBuffer_.empty()) {
        emptyPolls_ = 0;
        return true;
    }
    host_.Present();
    // KeyPressed itself never waits for a key. But a loop that does nothing else than poll it
    // would burn a core, so once polls come back to back with nothing drawn in between, each
    // sleeps until the host has input or a frame to show. A loop that works (the game, which
    // draws every tick) never sleeps here.
    if (video_.version != versionAtPoll_) {
        versionAtPoll_ = video_.version;
        emptyPolls_ = 0;
    }
    if (++emptyPolls_ > kBusyPolls) {
        host_.WaitForInput(kKeyWaitMicros);
    }
    return false;
}

uint8_t Crt::ReadKey() {
    emptyPolls_ = 0;
    Pump();
    while (keyBuffer_.empty()) {
        host_.Present();
        host_.WaitForInput(kKeyWaitMicros);
        Pump();
    }
    const uint8_t code = keyBuffer_.front();
    keyBuffer_.pop_front();
    CheckBreak();
    if (keyReadHook)
        keyReadHook(code);
    return code;
}

ConsoleWait Crt::Waiting() const {
    if (lineBeingRead_ == nullptr) {
        return ConsoleWait::Keys;
    }
    if (!readingNumber_) {
        return ConsoleWait::Line;
    }
    const bool blank = std::all_of(lineBeingRead_->begin(), lineBeingRead_->end(), IsBlank);
    return blank ? ConsoleWait::Number : ConsoleWait::NumberTyped;
}

std::string Crt::ReadLine(bool number) {
    std::string line;
    struct Reading {
        Crt& crt;
        ~Reading() { crt.lineBeingRead_ = nullptr; }
    } reading{*this};
    lineBeingRead_ = &line;
    readingNumber_ = number;
    const auto eraseOne = [&] {
        line.pop_back();
        Write("\b \b");
    };
    while (true) {
        const uint8_t code = ReadKey();
        if (code == 0) {
            ReadKey();  // the scan code of an extended key, which line input ignores
        } else if (code == kCarriageReturn) {
            WriteLn();
            return line;
        } else if (code == kBackspace) {
            if (!line.empty())
                eraseOne();
        } else if (code == kEscape) {
            while (!line.empty())
                eraseOne();
        } else if ((code >= ' ' || code == kTab) && line.size() < kMaxInputLine) {
            // A Tab stays in the line, where the number reader takes it as a blank; it echoes
            // as one blank cell, so that Backspace erases it like any other character.
            line += static_cast<char>(code);
            Write(code == kTab ? std::string_view(" ") : std::string_view(&line.back(), 1));
        }
    }
}

void Crt::ReadLn() {
    lastLine_ = ReadLine(false);
}

int32_t Crt::ReadLnInteger() {
    while (true) {
        lastLine_ = ReadLine(true);
        const std::string& line = lastLine_;
        size_t start = 0;
        while (start < line.size() && IsBlank(line[start]))
            ++start;
        if (start == line.size()) {
            continue;  // blank and empty lines are passed over
        }
        size_t end = start;
        while (end < line.size() && !IsBlank(line[end]) && end - start < kMaxNumberRun)
            ++end;
        int32_t value = 0;
        if (!ParseInteger(std::string_view(line).substr(start, end - start), value)) {
            runtime_.RunError(kInvalidNumericFormat, "ReadLn, reading a number");
        }
        return value;
    }
}

void Crt::Delay(uint16_t milliseconds) {
    if (milliseconds == 0) {
        return;
    }
    host_.SleepUntil(host_.NowMicros() + int64_t{milliseconds} * 1000);
}

}  // namespace brakmor

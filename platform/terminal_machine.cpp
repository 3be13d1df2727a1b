#include "platform/terminal_machine.h"

#define NCURSES_WIDECHAR 1
#define NCURSES_NOMACROS
#include <curses.h>
#include <langinfo.h>
#include <linux/kd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string_view>
#include <unordered_map>

#include "platform/cp437.h"

namespace platform {

namespace {

using namespace std::chrono_literals;

constexpr auto FlushInterval = 33ms;
constexpr int IdleInputMs = 50;

// How an attribute is shown on this terminal. The same look draws the
// screen and the copy of it left on the terminal at the end.
struct Look {
    uint8_t Fg = 7;  // terminal colour numbers
    uint8_t Bg = 0;
    bool Bold = false;
    bool Underline = false;
    bool Reverse = false;
    bool Blink = false;
    bool Hidden = false;  // not displayed: shown as a blank
};

// What the open terminal was found to be, set up once by Open. The signal
// and exit handlers read it, so it lives here rather than in the object.
struct Terminal {
    SCREEN* Screen = nullptr;
    const Machine* Owner = nullptr;
    bool Colour = false;          // attributes shown in colour
    bool SixteenColours = false;  // bright foregrounds as colours 8-15
    bool Sgr = false;             // the terminal takes SGR sequences
    std::array<Look, 256> Looks{};
    std::array<const char*, 256> Glyphs{};  // UTF-8, by code page 437 byte
    std::array<wchar_t, 256> WideGlyphs{};
    std::unordered_map<uint32_t, uint8_t> FromUnicode;  // non-ASCII input
    std::unordered_map<int, KeyStroke> Keys;            // ncurses key codes
    std::string ClearToEol;
};

Terminal term;
volatile std::sig_atomic_t terminalTaken = 0;

// PC colour numbers run black, blue, green, cyan, red, magenta, brown, grey;
// the terminal's run black, red, green, yellow, blue, magenta, cyan, white.
constexpr std::array<uint8_t, 8> TerminalColourOfPc = {0, 4, 2, 6, 1, 5, 3, 7};

Look ColourLook(uint8_t attr, bool sixteenColours) {
    Look look;
    look.Fg = TerminalColourOfPc[attr & 7];
    look.Bg = TerminalColourOfPc[(attr >> 4) & 7];
    if ((attr & 0x08) != 0) {
        if (sixteenColours) {
            look.Fg = static_cast<uint8_t>(look.Fg + 8);
        } else {
            look.Bold = true;
        }
    }
    look.Blink = (attr & 0x80) != 0;
    return look;
}

// A monochrome display: black on black is not shown, a light background
// (or any background behind black) is reverse video, foreground 1 on black
// is underlined, the intensity bit is bold.
Look MonoLook(uint8_t attr) {
    Look look;
    int fg = attr & 7;
    int bg = (attr >> 4) & 7;
    look.Bold = (attr & 0x08) != 0;
    look.Blink = (attr & 0x80) != 0;
    if (fg == 0 && bg == 0) {
        look.Hidden = true;
    } else if (bg == 7 || (fg == 0 && bg != 0)) {
        look.Reverse = true;
    } else if (fg == 1 && bg == 0) {
        look.Underline = true;
    }
    return look;
}

int ForegroundCount() {
    return term.SixteenColours ? 16 : 8;
}

// Colour pairs are numbered so that pair 0, which the terminal library
// keeps for itself, is light grey on black.
short PairOf(const Look& look) {
    if (!term.Colour) return 0;
    return static_cast<short>(look.Bg * ForegroundCount() + (look.Fg ^ 7));
}

void InitColourPairs() {
    assume_default_colors(COLOR_WHITE, COLOR_BLACK);
    int count = 8 * ForegroundCount();
    for (int pair = 1; pair < count; ++pair) {
        init_pair(static_cast<short>(pair), static_cast<short>((pair % ForegroundCount()) ^ 7),
                  static_cast<short>(pair / ForegroundCount()));
    }
}

attr_t CursesAttrs(const Look& look) {
    attr_t attrs = A_NORMAL;
    if (look.Bold) attrs |= A_BOLD;
    if (look.Underline) attrs |= A_UNDERLINE;
    if (look.Reverse) attrs |= A_REVERSE;
    if (look.Blink) attrs |= A_BLINK;
    return attrs;
}

// The first code point of a UTF-8 text.
uint32_t DecodeUtf8(std::string_view text) {
    if (text.empty()) return ' ';
    auto byte = [&](size_t i) { return static_cast<uint32_t>(static_cast<uint8_t>(text[i])); };
    uint32_t first = byte(0);
    if (first < 0x80) return first;
    size_t length = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : 2;
    if (text.size() < length) return '?';
    uint32_t code = first & (0x7Fu >> length);
    for (size_t i = 1; i < length; ++i) code = (code << 6) | (byte(i) & 0x3F);
    return code;
}

void BuildGlyphs() {
    for (int ch = 0; ch < 256; ++ch) {
        term.Glyphs[ch] = Cp437ToUtf8(static_cast<uint8_t>(ch));
        uint32_t code = DecodeUtf8(term.Glyphs[ch]);
        term.WideGlyphs[ch] = static_cast<wchar_t>(code);
        // Later bytes win, so a glyph shared with a control code maps back
        // to the byte above 127.
        if (code >= 0x80 && ch != 0) term.FromUnicode[code] = static_cast<uint8_t>(ch);
    }
}

void BuildLooks() {
    for (int attr = 0; attr < 256; ++attr) {
        auto byte = static_cast<uint8_t>(attr);
        term.Looks[attr] = term.Colour ? ColourLook(byte, term.SixteenColours) : MonoLook(byte);
    }
}

struct ExtendedKey {
    int Code;
    uint8_t Scan;
};

// Keys the terminal library knows by its own codes.
constexpr ExtendedKey CursesKeys[] = {
    {KEY_UP, 0x48},   {KEY_DOWN, 0x50},   {KEY_LEFT, 0x4B},  {KEY_RIGHT, 0x4D}, {KEY_HOME, 0x47},
    {KEY_END, 0x4F},  {KEY_PPAGE, 0x49},  {KEY_NPAGE, 0x51}, {KEY_IC, 0x52},    {KEY_DC, 0x53},
    {KEY_A1, 0x47},   {KEY_A3, 0x49},     {KEY_B2, 0x4C},    {KEY_C1, 0x4F},    {KEY_C3, 0x51},
    {KEY_FIND, 0x47}, {KEY_SELECT, 0x4F}, {KEY_BTAB, 0x0F},  {KEY_F(11), 0x85}, {KEY_F(12), 0x86},
};

struct SequenceKey {
    const char* Text;  // a terminfo capability name, or the sequence itself
    uint8_t Scan;
};

// Ctrl and Shift combinations, by their extended terminfo names.
constexpr SequenceKey NamedKeys[] = {
    {"kLFT5", 0x73}, {"kRIT5", 0x74}, {"kEND5", 0x75}, {"kNXT5", 0x76}, {"kHOM5", 0x77},
    {"kPRV5", 0x84}, {"kUP5", 0x8D},  {"kDN5", 0x91},  {"kIC5", 0x92},  {"kDC5", 0x93},
};

// The same as xterm and rxvt send them, for terminal descriptions that do
// not list them.
constexpr SequenceKey RawSequences[] = {
    {"\033[1;5D", 0x73}, {"\033[1;5C", 0x74}, {"\033[1;5F", 0x75}, {"\033[6;5~", 0x76},
    {"\033[1;5H", 0x77}, {"\033[5;5~", 0x84}, {"\033[1;5A", 0x8D}, {"\033[1;5B", 0x91},
    {"\033[1;2P", 0x54}, {"\033Od", 0x73},    {"\033Oc", 0x74},    {"\033[8^", 0x75},
    {"\033[6^", 0x76},   {"\033[7^", 0x77},   {"\033[5^", 0x84},
};

// Key codes of our own for sequences the terminal library does not know;
// well above the codes it hands out itself.
constexpr int FirstOwnKeyCode = 0x4000;

void AddKey(int code, KeyStroke stroke) {
    term.Keys.try_emplace(code, stroke);
}

void AddSequence(const char* sequence, uint8_t scan, int& nextCode) {
    if (sequence == nullptr || sequence == reinterpret_cast<char*>(-1) || *sequence == 0) return;
    int code = key_defined(sequence);
    if (code == 0 && define_key(sequence, nextCode) == OK) code = nextCode++;
    if (code > 0) AddKey(code, KeyStroke{0, scan});
}

void BuildKeys() {
    AddKey(KEY_ENTER, KeyStroke{13, 0});
    AddKey(KEY_BACKSPACE, KeyStroke{8, 0});
    for (const ExtendedKey& key : CursesKeys) AddKey(key.Code, KeyStroke{0, key.Scan});
    for (int n = 1; n <= 10; ++n) {
        AddKey(KEY_F(n), KeyStroke{0, static_cast<uint8_t>(0x3B + n - 1)});
        AddKey(KEY_F(12 + n), KeyStroke{0, static_cast<uint8_t>(0x54 + n - 1)});  // Shift
        AddKey(KEY_F(24 + n), KeyStroke{0, static_cast<uint8_t>(0x5E + n - 1)});  // Ctrl
    }
    int nextCode = FirstOwnKeyCode;
    for (const SequenceKey& key : NamedKeys) AddSequence(tigetstr(key.Text), key.Scan, nextCode);
    for (const SequenceKey& key : RawSequences) AddSequence(key.Text, key.Scan, nextCode);
}

// An ordinary character typed, as the PC keyboard gives it.
bool CharacterKey(uint32_t code, KeyStroke& key) {
    switch (code) {
        case 0:
            return false;
        case '\r':
        case '\n':  // some terminals send a line feed for Enter
            key = {13, 0};
            return true;
        case 27:
            key = {27, 0};
            return true;
        case 8:
        case 127:  // the Backspace of most terminals
            key = {8, 0};
            return true;
        case '\t':
            key = {9, 0};
            return true;
        default:
            break;
    }
    if (code < 0x80) {
        key = {static_cast<uint8_t>(code), 0};
        return true;
    }
    auto found = term.FromUnicode.find(code);
    if (found == term.FromUnicode.end()) return false;
    key = {found->second, 0};
    return true;
}

// The glyphs need a UTF-8 locale; terminals today are UTF-8 even where the
// environment names no locale.
void ChooseLocale() {
    std::setlocale(LC_CTYPE, "");
    if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
}

bool ReadAdapterSetting(DisplayAdapter& kind, bool& given, std::string& error) {
    const char* value = std::getenv("TBUPGRADE_ADAPTER");
    given = value != nullptr && *value != 0;
    if (!given) return true;
    std::string_view text(value);
    if (text == "mono") {
        kind = DisplayAdapter::Monochrome;
    } else if (text == "cga") {
        kind = DisplayAdapter::Cga;
    } else if (text == "ega") {
        kind = DisplayAdapter::Ega;
    } else {
        error = "TBUPGRADE_ADAPTER must be mono, cga or ega, not \"" + std::string(text) + "\"";
        return false;
    }
    return true;
}

bool NoColourWanted() {
    const char* value = std::getenv("NO_COLOR");
    return value != nullptr && *value != 0;
}

bool ReadLockKeys(char& leds) {
    return ioctl(STDIN_FILENO, KDGKBLED, &leds) == 0;
}

// ---- Leaving the terminal ---------------------------------------------------
// These run from signal handlers too, so they only format into local
// buffers and write(2).

void WriteAll(const char* data, size_t size) {
    while (size > 0) {
        ssize_t written = write(STDOUT_FILENO, data, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        data += written;
        size -= static_cast<size_t>(written);
    }
}

struct LineBuffer {
    char Text[ScreenCols * 40 + 64];
    size_t Size = 0;
    void Add(const char* text, size_t length) {
        length = std::min(length, sizeof Text - Size);
        std::memcpy(Text + Size, text, length);
        Size += length;
    }
    void Add(const char* text) { Add(text, std::strlen(text)); }
    void AddNumber(int value) {
        char digits[4];
        int count = 0;
        do {
            digits[count++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value > 0 && count < 4);
        while (count > 0) Add(&digits[--count], 1);
    }
    void AddParameter(int value) {
        Add(";");
        AddNumber(value);
    }
};

void AddSgr(LineBuffer& line, const Look& look) {
    line.Add("\033[0");
    if (term.Colour) {
        line.AddParameter(look.Fg < 8 ? 30 + look.Fg : 90 + look.Fg - 8);
        line.AddParameter(40 + look.Bg);
    }
    if (look.Bold) line.AddParameter(1);
    if (look.Underline) line.AddParameter(4);
    if (look.Reverse) line.AddParameter(7);
    if (look.Blink) line.AddParameter(5);
    line.Add("m");
}

bool PlainBlank(uint8_t ch, const Look& look) {
    bool blankGlyph = ch == 0 || ch == ' ' || ch == 255 || look.Hidden;
    return blankGlyph && look.Bg == 0 && !look.Reverse && !look.Underline;
}

// The last screen as text below the shell's last line, so that it stays
// readable after the terminal is given back.
void PrintLastScreen(const Machine& machine) {
    WriteAll("\r", 1);
    for (int row = 0; row < ScreenRows; ++row) {
        const uint8_t* cells = machine.Video.data() + row * RowBytes;
        int end = ScreenCols;
        while (end > 0 && PlainBlank(cells[(end - 1) * 2], term.Looks[cells[(end - 1) * 2 + 1]])) {
            --end;
        }
        LineBuffer line;
        int lastAttr = -1;
        for (int col = 0; col < end; ++col) {
            uint8_t ch = cells[col * 2];
            uint8_t attr = cells[col * 2 + 1];
            const Look& look = term.Looks[attr];
            if (term.Sgr && attr != lastAttr) AddSgr(line, look);
            lastAttr = attr;
            if (look.Hidden) {
                line.Add(" ");
            } else {
                line.Add(term.Glyphs[ch]);
            }
        }
        if (term.Sgr) line.Add("\033[0m");
        line.Add(term.ClearToEol.data(), term.ClearToEol.size());
        line.Add("\n");
        WriteAll(line.Text, line.Size);
    }
}

void RestoreTerminal() {
    if (terminalTaken == 0) return;
    terminalTaken = 0;
    endwin();
    if (term.Owner != nullptr) PrintLastScreen(*term.Owner);
}

void OnFatalSignal(int signal) {
    RestoreTerminal();
    std::raise(signal);  // the handler was reset: the default action ends the process
}

// Installed before the terminal library starts, which then leaves these
// signals to us; a signal that already has a handler (a debugging tool's)
// keeps it.
void InstallSignalHandlers() {
    for (int signal :
         {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL}) {
        struct sigaction current {};
        if (sigaction(signal, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) continue;
        struct sigaction action {};
        action.sa_handler = OnFatalSignal;
        action.sa_flags = SA_RESETHAND;
        sigemptyset(&action.sa_mask);
        sigaction(signal, &action, nullptr);
    }
}

void SleepMs(uint16_t ms) {
    timespec rest{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
    while (nanosleep(&rest, &rest) != 0 && errno == EINTR) {
    }
}

}  // namespace

std::unique_ptr<TerminalMachine> TerminalMachine::Open(std::string& error) {
    if (term.Screen != nullptr) {
        error = "the terminal is already open";
        return nullptr;
    }
    DisplayAdapter kind = DisplayAdapter::Ega;
    bool kindGiven = false;
    if (!ReadAdapterSetting(kind, kindGiven, error)) return nullptr;
    if (isatty(STDIN_FILENO) == 0 || isatty(STDOUT_FILENO) == 0) {
        error = "standard input and output must be a terminal";
        return nullptr;
    }
    ChooseLocale();
    InstallSignalHandlers();
    term.Screen = newterm(nullptr, stdout, stdin);
    if (term.Screen == nullptr) {
        const char* type = std::getenv("TERM");
        error = std::string("cannot use the terminal type \"") + (type ? type : "") + "\"";
        return nullptr;
    }
    set_term(term.Screen);
    raw();  // Ctrl-C arrives as a character: Ctrl-Break
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    keypad(stdscr, TRUE);
    set_escdelay(25);

    // An adapter named by TBUPGRADE_ADAPTER is reported as such; its
    // attributes are still shown without colour where the terminal has none.
    bool hasColours = has_colors();
    term.Colour = hasColours && !NoColourWanted() && kind != DisplayAdapter::Monochrome;
    if (term.Colour) term.Colour = start_color() == OK && COLORS >= 8 && COLOR_PAIRS >= 64;
    term.SixteenColours = term.Colour && COLORS >= 16 && COLOR_PAIRS >= 128;
    if (term.Colour) InitColourPairs();
    if (!kindGiven) kind = term.Colour ? DisplayAdapter::Ega : DisplayAdapter::Monochrome;
    term.Sgr = hasColours;
    const char* clearToEol = tigetstr("el");
    if (clearToEol != nullptr && clearToEol != reinterpret_cast<char*>(-1)) {
        term.ClearToEol = clearToEol;
    }
    BuildGlyphs();
    BuildLooks();
    BuildKeys();
    char leds = 0;
    bool console = ReadLockKeys(leds);

    std::unique_ptr<TerminalMachine> machine(new TerminalMachine(kind, console));
    term.Owner = machine.get();
    terminalTaken = 1;
    static bool exitHookSet = false;
    if (!exitHookSet) exitHookSet = std::atexit(RestoreTerminal) == 0;
    return machine;
}

TerminalMachine::TerminalMachine(DisplayAdapter adapter, bool console)
    : Machine(adapter),
      console_(console),
      tooSmall_(LINES < ScreenRows || COLS < ScreenCols),
      lastFlush_(Clock::now()) {}

TerminalMachine::~TerminalMachine() {
    RestoreTerminal();
    term.Owner = nullptr;
    delscreen(term.Screen);
    term.Screen = nullptr;
}

// ---- Drawing ----------------------------------------------------------------

void TerminalMachine::Flush() {
    DrainInput();
    if (tooSmall_) {
        if (!noticeShown_) DrawNotice();
    } else {
        if (!drawnValid_) {
            werase(stdscr);
            clearok(curscr, TRUE);
        }
        DrawCells();
        PlaceCursor();
    }
    wrefresh(stdscr);
    lastFlush_ = Clock::now();
}

void TerminalMachine::FlushIfDue() {
    if (Clock::now() - lastFlush_ >= FlushInterval) Flush();
}

void TerminalMachine::VideoActivity() {
    FlushIfDue();
}

void TerminalMachine::DrawCells() {
    for (int offset = 0; offset < VideoBytes; offset += 2) {
        uint8_t ch = Video[offset];
        uint8_t attr = Video[offset + 1];
        if (drawnValid_ && drawn_[offset] == ch && drawn_[offset + 1] == attr) continue;
        drawn_[offset] = ch;
        drawn_[offset + 1] = attr;
        const Look& look = term.Looks[attr];
        wchar_t text[2] = {look.Hidden ? L' ' : term.WideGlyphs[ch], 0};
        cchar_t cell;
        setcchar(&cell, text, CursesAttrs(look), PairOf(look), nullptr);
        int cellIndex = offset / 2;
        mvwadd_wch(stdscr, cellIndex / ScreenCols, cellIndex % ScreenCols, &cell);
    }
    drawnValid_ = true;
}

void TerminalMachine::PlaceCursor() {
    // Hidden, normal, or large (the insert-mode block).
    int mode = CursorHidden() ? 0 : CursorStart() + 1 < CursorEnd() ? 2 : 1;
    if (mode != cursorMode_) {
        // Some terminals' large cursor does not undo a hidden one.
        if (mode == 2 && cursorMode_ <= 0) curs_set(1);
        curs_set(mode);
        cursorMode_ = mode;
    }
    wmove(stdscr, std::min<int>(CursorRow(), ScreenRows - 1),
          std::min<int>(CursorCol(), ScreenCols - 1));
}

void TerminalMachine::DrawNotice() {
    werase(stdscr);
    clearok(curscr, TRUE);
    std::string lines[] = {
        "This program needs a window of at least 80 x 25.",
        "This one is " + std::to_string(COLS) + " x " + std::to_string(LINES) + ".",
        "Please make it larger.",
    };
    int top = std::max(0, LINES / 2 - 1);
    for (int i = 0; i < 3; ++i) {
        int width = static_cast<int>(lines[i].size());
        mvwaddnstr(stdscr, top + i, std::max(0, (COLS - width) / 2), lines[i].c_str(), COLS);
    }
    curs_set(0);
    cursorMode_ = 0;
    noticeShown_ = true;
}

// ---- Input ------------------------------------------------------------------

void TerminalMachine::DrainInput() {
    wtimeout(stdscr, 0);
    wint_t code = 0;
    int status;
    while ((status = wget_wch(stdscr, &code)) != ERR) TakeInput(status, code);
}

void TerminalMachine::WaitInput(int timeoutMs) {
    wtimeout(stdscr, timeoutMs);
    wint_t code = 0;
    int status = wget_wch(stdscr, &code);
    if (status != ERR) TakeInput(status, code);
}

void TerminalMachine::TakeInput(int status, uint32_t code) {
    KeyStroke key;
    if (status == KEY_CODE_YES) {
        if (code == KEY_RESIZE) {
            OnResize();
            return;
        }
        auto found = term.Keys.find(static_cast<int>(code));
        if (found == term.Keys.end()) return;
        key = found->second;
    } else if (!CharacterKey(code, key)) {
        return;
    }
    keys_.push_back(key);
}

void TerminalMachine::OnResize() {
    tooSmall_ = LINES < ScreenRows || COLS < ScreenCols;
    drawnValid_ = false;
    noticeShown_ = false;
}

bool TerminalMachine::KeyWaiting() {
    if (keys_.empty()) DrainInput();
    FlushIfDue();
    return !keys_.empty();
}

KeyStroke TerminalMachine::ReadKey() {
    while (keys_.empty()) {
        Flush();
        WaitInput(-1);
    }
    KeyStroke key = keys_.front();
    keys_.pop_front();
    return key;
}

void TerminalMachine::IdleWait() {
    Flush();
    if (keys_.empty()) WaitInput(IdleInputMs);
    if (!drawnValid_) Flush();  // resized: show it at once
}

uint8_t TerminalMachine::KeyboardFlags() {
    char leds = 0;
    if (!console_ || !ReadLockKeys(leds)) return 0;
    uint8_t flags = 0;
    if ((leds & LED_CAP) != 0) flags |= CapsLockFlag;
    if ((leds & LED_NUM) != 0) flags |= NumLockFlag;
    if ((leds & LED_SCR) != 0) flags |= ScrollLockFlag;
    return flags;
}

// ---- Clock, speaker, end ----------------------------------------------------

DateTime TerminalMachine::Now() {
    return HostLocalTime();
}

// The bell has no pitch.
void TerminalMachine::Tone(uint16_t /*hz*/, uint16_t ms) {
    Flush();
    beep();
    SleepMs(ms);
}

void TerminalMachine::Wait(uint16_t ms) {
    Flush();
    SleepMs(ms);
}

void TerminalMachine::Exit(int code) {
    Flush();
    RestoreTerminal();
    std::exit(code);
}

}  // namespace platform

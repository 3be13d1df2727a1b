#include "platform/machine/terminal_machine.h"

#define NCURSES_WIDECHAR 1
#define NCURSES_NOMACROS
#include <curses.h>
#include <langinfo.h>
#include <linux/kd.h>
#include <sys/ioctl.h>
#include <term.h>  // after curses.h; it defines capability names as macros
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string_view>
#include <vector>

#include "platform/machine/cp437.h"
#include "platform/machine/display_looks.h"
#include "platform/machine/screen_diff.h"
#include "platform/machine/terminal_texts.h"

namespace tb::platform {

namespace {

using namespace std::chrono_literals;

constexpr auto FlushInterval = 33ms;
constexpr int IdleInputMs = 50;
// How long the rest of a key's sequence may take after its first byte:
// an Esc with nothing after it for this long is the Esc key.
constexpr int EscDelayMs = 25;

// What the open terminal was found to be, set up once by Open. The signal
// and exit handlers read it, so it lives here rather than in the object.
struct Terminal {
    SCREEN* Screen = nullptr;
    Machine* Owner = nullptr;
    bool Colour = false;          // attributes shown in colour
    bool SixteenColours = false;  // bright foregrounds as colours 8-15
    std::array<Look, 256> Looks{};
    std::array<wchar_t, 256> WideGlyphs{};  // by code page 437 byte
    // The terminal's own strings, padding applied, for what is written
    // after the terminal library has let go: the look of each attribute,
    // the end of a line, and the cursor back to the terminal's own shape.
    std::array<std::string, 256> LookCodes;
    std::string LineEnd;
    std::string CursorReset;
    // The terminal's strings that make the cursor a block and an
    // underline (DECSCUSR); empty where the shape is set with the
    // library's cursor visibility.
    std::string CursorBlock;
    std::string CursorUnderline;
};

Terminal term;
volatile std::sig_atomic_t terminalTaken = 0;

// DECSCUSR shapes.
constexpr int SteadyBlock = 2;
constexpr int SteadyUnderline = 4;
constexpr const char* DecCursorStyle = "\033[%p1%d q";

// Colour pairs are numbered so that pair 0, which the terminal library
// keeps for itself, is light grey on black.
int ForegroundCount() {
    return term.SixteenColours ? 16 : 8;
}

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

void BuildGlyphs() {
    for (int ch = 0; ch < 256; ++ch) {
        term.WideGlyphs[ch] = static_cast<wchar_t>(Cp437ToUnicode(static_cast<uint8_t>(ch)));
    }
}

bool Present(const char* capability) {
    return capability != nullptr && capability != reinterpret_cast<char*>(-1) && *capability != 0;
}

// A terminfo string as the terminal is to receive it: tputs applies its
// padding, which must never reach the screen as text.
std::string* tputsTarget = nullptr;

int AppendToTarget(int ch) {
    tputsTarget->push_back(static_cast<char>(ch));
    return ch;
}

void AppendExpanded(std::string& out, const char* capability) {
    if (!Present(capability)) return;
    tputsTarget = &out;
    tputs(capability, 1, AppendToTarget);
    tputsTarget = nullptr;
}

void AppendColour(std::string& out, const char* capability, int colour) {
    if (Present(capability)) AppendExpanded(out, tiparm(capability, colour));
}

std::string LookCode(const Look& look) {
    std::string code;
    const char* reset = tigetstr("sgr0");
    if (!Present(reset)) return code;  // a terminal without attributes
    AppendExpanded(code, reset);
    if (term.Colour) {
        AppendColour(code, tigetstr("setaf"), look.Fg);
        AppendColour(code, tigetstr("setab"), look.Bg);
    }
    if (look.Bold) AppendExpanded(code, tigetstr("bold"));
    if (look.Underline) AppendExpanded(code, tigetstr("smul"));
    if (look.Reverse) AppendExpanded(code, tigetstr("rev"));
    if (look.Blink) AppendExpanded(code, tigetstr("blink"));
    return code;
}

void BuildLooks() {
    for (int attr = 0; attr < 256; ++attr) {
        auto byte = static_cast<uint8_t>(attr);
        term.Looks[attr] = term.Colour ? ColourLook(byte, term.SixteenColours) : MonoLook(byte);
        term.LookCodes[attr] = LookCode(term.Looks[attr]);
    }
    term.LineEnd.clear();
    AppendExpanded(term.LineEnd, tigetstr("sgr0"));
    AppendExpanded(term.LineEnd, tigetstr("el"));
}

// DECSCUSR where the terminal description lists it, and in tmux and
// rxvt-unicode, which take it whatever the description says.
void ChooseCursorStyle() {
    term.CursorBlock.clear();
    term.CursorUnderline.clear();
    term.CursorReset.clear();
    const char* style = tigetstr("Ss");
    const char* tmux = std::getenv("TMUX");
    const char* type = std::getenv("TERM");
    bool takesDecStyle = (tmux != nullptr && *tmux != 0) ||
                         (type != nullptr && std::strncmp(type, "rxvt-unicode", 12) == 0);
    if (!Present(style)) {
        if (!takesDecStyle) return;
        style = DecCursorStyle;
    }
    AppendExpanded(term.CursorBlock, tiparm(style, SteadyBlock));
    AppendExpanded(term.CursorUnderline, tiparm(style, SteadyUnderline));
    const char* reset = tigetstr("Se");
    AppendExpanded(term.CursorReset, Present(reset) ? reset : tiparm(style, 0));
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

// The last screen as text below the shell's last line, so that it stays
// readable after the terminal is given back.
void PrintLastScreen(Machine& machine) {
    WriteAll("\r", 1);
    const TextLooks looks{&term.Looks, &term.LookCodes, term.LineEnd};
    for (int row = 0; row < ScreenRows; ++row) {
        LineText line;
        ComposeScreenRow(machine.Cells().data() + row * RowBytes, looks, line);
        WriteAll(line.Text, line.Size);
    }
}

void RestoreTerminal() {
    if (terminalTaken == 0) return;
    terminalTaken = 0;
    endwin();
    WriteAll(term.CursorReset.data(), term.CursorReset.size());
    // The last screen stays on the terminal; a window too small for it
    // showed the notice instead, and the screen is not printed into it.
    if (term.Owner != nullptr && LINES >= ScreenRows && COLS >= ScreenCols)
        PrintLastScreen(*term.Owner);
}

// Gives back what the terminal library holds; not from a signal handler.
void ReleaseTerminal() {
    if (term.Screen == nullptr) return;
    delscreen(term.Screen);
    term.Screen = nullptr;
    if (cur_term != nullptr) del_curterm(cur_term);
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

// Ctrl-C, which the terminal sends as the PC's Ctrl-Break: no prompt of the
// program gives it a meaning, so it ends the program as an interrupted
// command, when the program reads it or behind the small window's notice.
bool IsInterruptKey(const KeyStroke& key) {
    return key.Char == 3 && key.Scan == 0;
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
    // The description is looked up first on its own: the library's full
    // start-up keeps memory it cannot give back when the type is unknown.
    int lookup = 0;
    bool known = setupterm(nullptr, STDOUT_FILENO, &lookup) == OK;
    if (known) del_curterm(cur_term);
    if (known) term.Screen = newterm(nullptr, stdout, stdin);
    if (term.Screen == nullptr) {
        const char* type = std::getenv("TERM");
        error = type == nullptr || *type == 0
                    ? std::string("TERM does not name the terminal type")
                    : std::string("cannot use the terminal type \"") + type + "\"";
        return nullptr;
    }
    set_term(term.Screen);
    raw();  // Ctrl-C arrives as a character: Ctrl-Break, which ends the program
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    // Every refresh is drawn whole, keys waiting or not: by default the
    // library polls for typed keys while it draws and leaves the rest of
    // the screen for a later refresh when it finds one.
    typeahead(-1);
    // The bytes of every key come as they are, all eight bits: the key
    // decoder reads them. A terminal that would mark Alt by the eighth bit
    // (xterm's meta mode, which the library turns on here) is asked to send
    // Esc before the key instead, so that Alt-A is never read as a letter.
    keypad(stdscr, FALSE);
    meta(stdscr, TRUE);
    wrefresh(stdscr);  // sends what the library wrote for that first
    std::string metaOff;
    AppendExpanded(metaOff, tigetstr("rmm"));
    WriteAll(metaOff.data(), metaOff.size());

    // An adapter named by TBUPGRADE_ADAPTER is reported as such; its
    // attributes are still shown without colour where the terminal has none.
    term.Colour = has_colors() && !NoColourWanted() && kind != DisplayAdapter::Monochrome;
    if (term.Colour) term.Colour = start_color() == OK && COLORS >= 8 && COLOR_PAIRS >= 64;
    term.SixteenColours = term.Colour && COLORS >= 16 && COLOR_PAIRS >= 128;
    if (term.Colour) InitColourPairs();
    if (!kindGiven) kind = term.Colour ? DisplayAdapter::Ega : DisplayAdapter::Monochrome;
    BuildGlyphs();
    BuildLooks();
    ChooseCursorStyle();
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
    ReleaseTerminal();
}

// ---- Drawing ----------------------------------------------------------------

void TerminalMachine::Flush() {
    DrainInput();
    // The run waits behind the notice until the window is large enough.
    while (tooSmall_) {
        if (!noticeShown_) DrawNotice();
        WaitInput(-1);
    }
    Draw();
}

void TerminalMachine::Draw() {
    if (!drawnValid_) {
        werase(stdscr);
        clearok(curscr, TRUE);
    }
    DrawCells();
    PlaceCursor();
    wrefresh(stdscr);
    // After the library's output, which keeps its own buffer.
    if (cursorStyle_ != nullptr) WriteAll(cursorStyle_->data(), cursorStyle_->size());
    cursorStyle_ = nullptr;
    lastFlush_ = Clock::now();
}

void TerminalMachine::FlushIfDue() {
    if (Clock::now() - lastFlush_ >= FlushInterval) Flush();
}

void TerminalMachine::VideoActivity() {
    FlushIfDue();
}

void TerminalMachine::DrawCells() {
    const auto& video = Cells();
    ChangedRuns(drawnValid_ ? &drawn_ : nullptr, video, runs_);
    for (const CellRun& run : runs_) {
        for (int col = run.Col; col < run.Col + run.Length; ++col) {
            int offset = (run.Row * ScreenCols + col) * 2;
            const Look& look = term.Looks[video[offset + 1]];
            wchar_t text[2] = {look.Hidden ? L' ' : term.WideGlyphs[video[offset]], 0};
            cchar_t cell;
            setcchar(&cell, text, CursesAttrs(look), PairOf(look), nullptr);
            mvwadd_wch(stdscr, run.Row, col, &cell);
        }
    }
    drawn_ = video;
    drawnValid_ = true;
}

void TerminalMachine::PlaceCursor() {
    CursorLook look = CursorLookOf(CursorHidden(), CursorStart(), CursorEnd());
    if (look != cursorShown_) ShowCursor(look);
    wmove(stdscr, std::min<int>(CursorRow(), ScreenRows - 1),
          std::min<int>(CursorCol(), ScreenCols - 1));
}

void TerminalMachine::ShowCursor(CursorLook look) {
    bool wasHidden = cursorShown_ == CursorLook::Hidden;
    cursorShown_ = look;
    if (look == CursorLook::Hidden) {
        curs_set(0);
    } else if (!term.CursorBlock.empty()) {
        curs_set(1);
        cursorStyle_ = look == CursorLook::Block ? &term.CursorBlock : &term.CursorUnderline;
    } else {
        // Without a shape sequence the very visible cursor stands for the
        // block (the Linux console draws it so). Some terminals' very
        // visible cursor does not undo a hidden one.
        if (look == CursorLook::Block && wasHidden) curs_set(1);
        curs_set(look == CursorLook::Block ? 2 : 1);
    }
}

void TerminalMachine::DrawNotice() {
    werase(stdscr);
    clearok(curscr, TRUE);
    std::vector<std::string> rows = SmallWindowNotice(COLS, LINES);
    int top = std::max(0, (LINES - static_cast<int>(rows.size())) / 2);
    for (size_t i = 0; i < rows.size(); ++i) {
        int width = static_cast<int>(rows[i].size());
        mvwaddnstr(stdscr, top + static_cast<int>(i), std::max(0, (COLS - width) / 2),
                   rows[i].c_str(), COLS);
    }
    ShowCursor(CursorLook::Hidden);
    wrefresh(stdscr);
    noticeShown_ = true;
}

// ---- Input ------------------------------------------------------------------

int TerminalMachine::ReadInput(int timeoutMs) {
    wtimeout(stdscr, timeoutMs);
    return wgetch(stdscr);
}

void TerminalMachine::DrainInput() {
    for (;;) {
        int code = ReadInput(0);
        if (code == ERR && decoder_.Pending()) code = ReadInput(EscDelayMs);
        if (code == ERR) break;
        TakeInput(code);
    }
    if (decoder_.Pending()) {
        decoder_.TimeOut(decoded_);
        AcceptDecodedKeys();
    }
}

void TerminalMachine::WaitInput(int timeoutMs) {
    int code = ReadInput(timeoutMs);
    if (code == ERR) return;
    TakeInput(code);
    DrainInput();
}

void TerminalMachine::TakeInput(int code) {
    if (code == KEY_RESIZE) {
        OnResize();
        return;
    }
    if (code < 0 || code > 0xFF) return;
    char byte = static_cast<char>(code);
    decoder_.Take(std::string_view(&byte, 1), decoded_);
    AcceptDecodedKeys();
}

void TerminalMachine::AcceptDecodedKeys() {
    if (!tooSmall_) {
        keys_.insert(keys_.end(), decoded_.begin(), decoded_.end());
    } else if (!ending_ && std::any_of(decoded_.begin(), decoded_.end(), IsInterruptKey)) {
        EndProcess(InterruptedExitCode);
    }
    decoded_.clear();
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
    if (IsInterruptKey(key) && !ending_) EndProcess(InterruptedExitCode);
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
    WaitReadingInput(ms);
}

void TerminalMachine::Wait(uint16_t ms) {
    Flush();
    WaitReadingInput(ms);
}

void TerminalMachine::WaitReadingInput(uint16_t ms) {
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        if (!ending_ && std::any_of(keys_.begin(), keys_.end(), IsInterruptKey))
            EndProcess(InterruptedExitCode);
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        if (left <= 0) return;
        WaitInput(static_cast<int>(left));
    }
}

void TerminalMachine::Exit(int code) {
    ending_ = true;
    // The last screen is drawn, not waited for behind the notice.
    DrainInput();
    if (!tooSmall_) Draw();
    RestoreTerminal();
    term.Owner = nullptr;
    ReleaseTerminal();
    std::exit(code);
}

}  // namespace tb::platform

// The "More:" pager. The counter starts at 1, so the first prompt comes after
// 23 line ends; Enter lets one more line through, Space a whole new screen.
#include "brenk/pager.h"

#include "brenk/console_out.h"
#include "brenk/messages.h"
#include "brenk/run_state.h"
#include "common/console.h"

namespace brenk {

namespace {

constexpr uint8_t SCREEN_LINES = 24;
constexpr char KEY_ENTER = '\r';
constexpr char KEY_SPACE = ' ';
constexpr char KEY_ESC = 0x1B;


void blank_prompt(size_t width) {
    put_char('\r');
    put_spaces(width);
    put_char('\r');
}

}  // namespace

bool end_list_line(RunState& run) {
    put_line_end();
    if (!run.options.page_listing) return false;
    uint8_t& list_line_count = run.list_line_count;
    if (++list_line_count < SCREEN_LINES) return false;
    put_text(text::MORE_PROMPT);
    static const char accepted[] = {KEY_ENTER, KEY_SPACE, KEY_ESC, '\0'};
    // The end of input answers Esc: the listing stops.
    const uint8_t key = common::prompt_key(accepted, common::KeyCase::exact, KEY_ESC);
    if (key == KEY_ENTER) {
        list_line_count = SCREEN_LINES - 1;
        blank_prompt(64);
        return false;
    }
    list_line_count = 0;
    blank_prompt(59);
    if (common::answered_by_end_of_input()) note_unanswered(run);
    // Esc, or a break the program went on after: stop the listing.
    return key != KEY_SPACE;
}

}  // namespace brenk

#include "core/control_states.h"

#include "common/fixed_text.h"

namespace {

struct StateName {
  int state;
  const char *name;
};

const StateName STATE_NAMES[] = {
#define ZENKO_STATE_NAME(name, value) {name, #name},
    ZENKO_CONTROL_STATES(ZENKO_STATE_NAME)
#undef ZENKO_STATE_NAME
};

// The list must rise strictly, so that each value has exactly one name and
// ControlStateName can never give the name of another state.
constexpr bool RisesStrictly() {
  const int values[] = {
#define ZENKO_STATE_VALUE(name, value) value,
      ZENKO_CONTROL_STATES(ZENKO_STATE_VALUE)
#undef ZENKO_STATE_VALUE
  };
  for (unsigned i = 1; i < sizeof values / sizeof values[0]; i++)
    if (values[i] <= values[i - 1]) return false;
  return true;
}
static_assert(RisesStrictly(), "the ControlState list rises strictly: one name per value");
static_assert(CS_FAILED == -1 && CS_DOWNLOAD_REST_SENT == 36, "the states run from -1 to 36");

}  // namespace

const char *ControlStateName(int state) {
  for (const StateName &entry : STATE_NAMES)
    if (entry.state == state) return entry.name;
  return "?";
}

void FormatStateChange(char (&text)[STATE_CHANGE_WIDTH], int from, int to) {
  FormatText(text, sizeof text, "[%s] -> [%s]", ControlStateName(from), ControlStateName(to));
}

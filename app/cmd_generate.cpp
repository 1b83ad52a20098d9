/*
 * Reads a box from the arguments, opens a session, generates the region and passes the result
 * through end_session for the exit code.
 */
#include "app/commands.h"
#include "app/region.h"

namespace app {

int cmd_generate(int argc, char** argv) {
  Args args;
  engine::Pos lo, hi;
  if (auto e = parse_box_command(argc, argv, "generate", {}, &args, &lo, &hi)) return usage_error(*e);
  int code = 0;
  auto s = open_session_or_report(args, &code);
  if (!s) return code;
  return end_session(*s, generate_region(*s->api, lo, hi, true));
}

}  // namespace app

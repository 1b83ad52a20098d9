#include "app/commands.h"
#include "app/region.h"

namespace app {

int cmd_generate(int argc, char** argv) {
  Args args;
  auto with_value = kWorldOptions;
  with_value.insert({"from", "to"});
  if (auto e = parse_args(argc, argv, 2, with_value, {}, args)) return usage_error(*e);
  if (!args.positional.empty()) return usage_error("generate takes no arguments, got \"" + args.positional[0] + "\"");
  engine::Pos from, to;
  if (auto e = parse_corner3(args, "from", &from)) return usage_error(*e);
  if (auto e = parse_corner3(args, "to", &to)) return usage_error(*e);
  int code = 0;
  auto s = open_or_report(args, &code);
  if (!s) return code;
  return generate_region(*s->api, from, to, true);
}

}  // namespace app

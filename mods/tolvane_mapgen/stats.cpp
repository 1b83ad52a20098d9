// Timing statistics of the chunk generator, printed when the server shuts down.
#include <cmath>
#include <cstdio>
#include <string>

#include "engine/api/api.h"
#include "engine/world/world.h"
#include "mods/tolvane_mapgen/tlm.h"

namespace tlm {

namespace {

// Takes one pass over the durations: the deviation is the root of the mean square less the squared
// mean, so 2 and 4 give 20 / 2 - 9 = 1. The list must hold an entry, or the mean is 0 / 0.
void print_block(const Tlm& t, const char* title, const std::vector<double>& list) {
  double sum = 0, sum_sq = 0;
  for (double d : list) {
    sum += d;
    sum_sq += d * d;
  }
  double n = (double)list.size();
  double mean = sum / n;
  // Equal durations can leave the difference a hair below 0 through rounding: that is 0.
  double variance = std::max(sum_sq / n - mean * mean, 0.0);
  t.say(0, title);
  // The paddings put both values at the same column: 31 + 8 characters and 20 + 19 are both 39.
  std::string lines = std::string(31, ' ') + "average " + displaytime(mean) + "\n" + std::string(20, ' ') +
                      "standard deviation " + displaytime(std::sqrt(variance)) + "\n";
  engine::write_lines(engine::package_output(), lines);
}

}  // namespace

void print_statistics(const Tlm& t) {
  const Timings& tm = t.timings;
  // Without a recorded total nothing is printed; level 1 gives the total alone, level 2 the four
  // steps before it.
  if (tm.total.empty() || t.loglevel < 1) return;
  t.say(1, "Mapgen statistics:");
  if (t.loglevel >= 2) {
    print_block(t, "Mapgen preparation step:", tm.preparation);
    print_block(t, "Noises calculation step:", tm.noises);
    print_block(t, "Data collecting step:", tm.collecting);
    print_block(t, "Data writing step:", tm.writing);
  }
  print_block(t, "TOTAL:", tm.total);
}

void load_stats(engine::Api& api, Tlm&) {
  engine::Api* ap = &api;
  api.world().register_on_shutdown([ap] {
    // Looked up when the hook runs, not at load; a null result prints nothing.
    if (const Tlm* t = find(*ap)) print_statistics(*t);
  });
}

}  // namespace tlm

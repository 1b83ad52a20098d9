/*
 * Fills both function slots with empty lambdas, because calling a std::function left unset would
 * throw.
 */
#include "mods/pennrick/pennrick.h"

#include "engine/api/api.h"

namespace pennrick {

void load(engine::Api& api) {
  Pennrick& t = api.tables().create<Pennrick>("pennrick");
  t.set_inventory_formspec = [](engine::ObjectPtr, const std::string&) {};
  t.register_button = [](engine::ObjectPtr, const std::string&, const std::string&) {};
}

}  // namespace pennrick

#pragma once
// The survival package `survival` (folder survival-master): a barrel, a sap spigot, a two-part
// well, a sleeping bag and a leaf bed; small creatures dug out of grass and shellfish out of sand
// as foods; machetes; salt ore. It has no global table of its own.

namespace engine {
class Api;
}

namespace survival {

void load(engine::Api& api);

// The scripts of the start-up, in their order.
void load_recipes(engine::Api& api);
void load_blocks(engine::Api& api);  // with the salt ore block and the food sand block
void load_tools(engine::Api& api);
void load_foods(engine::Api& api);
void load_actions(engine::Api& api);
void load_craftitems(engine::Api& api);
void load_ore(engine::Api& api);

}  // namespace survival

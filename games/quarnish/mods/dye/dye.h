#pragma once
// The dye package: `dye:<colour>` craft items.
namespace engine {
class Api;
}

namespace dye {

void load(engine::Api& api);

}  // namespace dye

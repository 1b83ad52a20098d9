#pragma once
// The bucket package: its global table `bucket` and its load function.
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace engine {
class Api;
}

namespace bucket {

struct Liquid {
  std::string source, flowing;
  std::optional<std::string> itemname;  // the full bucket; none: the liquid cannot be taken
};

struct Bucket {
  // Takeable liquids by block name; each record stands under its source and its flowing name.
  std::map<std::string, Liquid> liquids;
  // Stores the record under both names (replacing earlier ones) and, given an item name,
  // registers that full bucket with the image and description.
  std::function<void(const std::string& source, const std::string& flowing,
                     const std::optional<std::string>& itemname, const std::string& inventory_image,
                     const std::string& description)>
      register_liquid;
};

void load(engine::Api& api);

}  // namespace bucket

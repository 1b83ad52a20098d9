#pragma once
namespace engine {
class Api;
class Mapgen {
 public:
  explicit Mapgen(Api& api) : api_(api) {}
  // Called once after every package has loaded.
  void on_loaded() {}

 private:
  [[maybe_unused]] Api& api_;
};
}  // namespace engine

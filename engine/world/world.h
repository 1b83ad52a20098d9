#pragma once
namespace engine {
class Api;
class World {
 public:
  explicit World(Api& api) : api_(api) {}
  // Called once after every package has loaded.
  void on_loaded() {}

 private:
  [[maybe_unused]] Api& api_;
};
}  // namespace engine

#pragma once
namespace engine {
class Api;
class Players {
 public:
  explicit Players(Api& api) : api_(api) {}
  // Called once after every package has loaded.
  void on_loaded() {}

 private:
  [[maybe_unused]] Api& api_;
};
}  // namespace engine

#pragma once
// The table store: each package's global table (a struct of its own) kept by name.
// create<T>(name) makes a fresh one, replacing whatever stood under that name before.
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>

namespace engine {

class TableStore {
 public:
  template <class T, class... Args>
  T& create(const std::string& name, Args&&... args) {
    auto p = std::make_shared<T>(std::forward<Args>(args)...);
    T& ref = *p;
    entries_[name] = Entry{std::type_index(typeid(T)), std::move(p)};
    return ref;
  }
  // The table under `name` if it exists and is a T; null otherwise.
  template <class T>
  T* find(std::string_view name) const {
    auto it = entries_.find(std::string(name));
    if (it == entries_.end() || it->second.type != std::type_index(typeid(T))) return nullptr;
    return static_cast<T*>(it->second.ptr.get());
  }
  template <class T>
  T& find_or_create(const std::string& name) {
    if (T* t = find<T>(name)) return *t;
    return create<T>(name);
  }
  bool has(std::string_view name) const { return entries_.count(std::string(name)) != 0; }
  void erase(std::string_view name) { entries_.erase(std::string(name)); }

 private:
  struct Entry {
    std::type_index type = std::type_index(typeid(void));
    std::shared_ptr<void> ptr;
  };
  std::unordered_map<std::string, Entry> entries_;
};

}  // namespace engine

#pragma once
// An object of the world: a player or an entity. Packages hold ObjectPtr handles; a handle whose
// object has gone (a player who left, a removed entity) answers softly: valid() is false and
// changes through it do nothing.
#include <memory>
#include <string>

#include "engine/content/defs.h"
#include "engine/core/pos.h"

namespace engine {

class Object : public std::enable_shared_from_this<Object> {
 public:
  virtual ~Object() = default;
  virtual bool is_player() const { return false; }
  virtual std::string get_player_name() const { return ""; }
  bool valid() const { return valid_; }
  void invalidate() { valid_ = false; }

  Vec3 get_pos() const { return pos_; }
  virtual void set_pos(Vec3 p) {
    if (valid_) pos_ = p;
  }

  // Attachment to another object (Entities::attach): the attached object moves with its parent,
  // at the parent's position plus offset / 10 (offsets are in tenths of a node).
  std::weak_ptr<Object> attached_to;
  Vec3 attach_offset, attach_rotation;
  ObjectPtr parent() const { return attached_to.lock(); }

 protected:
  bool valid_ = true;
  Vec3 pos_;
};

// The player's name when the object is a valid player, else "".
inline std::string player_name_of(const ObjectPtr& o) {
  return o && o->valid() && o->is_player() ? o->get_player_name() : std::string();
}
inline bool is_player(const ObjectPtr& o) { return o && o->valid() && o->is_player(); }

}  // namespace engine

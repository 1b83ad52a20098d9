// Provisional: the runtime replaces this.
#include "engine/entities/entities.h"

#include "engine/api/api.h"

namespace engine {

Entities::Entities(Api& api) : api_(api) {}
Entities::~Entities() = default;
void Entities::on_loaded() {}
void Entities::register_entity(const std::string&, EntityDef) {}
const EntityDef* Entities::find(const std::string&) const { return nullptr; }
EntityPtr Entities::add_entity(Vec3, const std::string&, const std::string&) { return nullptr; }
std::vector<EntityPtr> Entities::active() const { return {}; }
void Entities::step(double) {}

}  // namespace engine

// The process-wide factory map (name -> factory) and the aliases of
// factory names: long namespace prefixes are shortened when an exact name is
// not found.
#include <mutex>
#include <string>
#include <unordered_map>

#include "orvik/registry.h"

namespace orvik::io {
namespace {

// One mutex guards the map; every lookup, insert and erase below takes it.
struct FactoryMap {
  std::mutex lock;
  std::unordered_map<std::string, Factory*> factories;
};

// Created on first use, destroyed at exit.
FactoryMap& factory_map() {
  // The function-local static is built on first call in a thread-safe way, so it does not depend
  // on the order of static initialization across files.
  static FactoryMap map;
  return map;
}

Factory* lookup(FactoryMap& map, const std::string& name) {
  auto it = map.factories.find(name);
  return it == map.factories.end() ? nullptr : it->second;
}

struct Alias {
  std::string_view text;
  std::string_view replacement;
};

// The rules run in this order, and each rewrites every occurrence of its prefix. For example,
// "graphics::scene_graph::Node" becomes "g::sg::Node".
constexpr Alias aliases[] = {
    {"windows::", "win::"},
    {"graphics::", "g::"},
    {"mathematics::", "math::"},
    {"scene_graph::", "sg::"},
    {"direct3d::", "d3d::"},
};

}  // namespace

bool normalize_factory_name(std::string& name) {
  bool replaced = false;
  for (const Alias& alias : aliases) {
    std::size_t pos = 0;
    // The search resumes at the start of the inserted replacement. No replacement contains its own
    // alias text, so the loop ends.
    while ((pos = name.find(alias.text, pos)) != std::string::npos) {
      name.replace(pos, alias.text.size(), alias.replacement);
      replaced = true;
    }
  }
  return replaced;
}

Factory* find_factory(std::string_view name) {
  FactoryMap& map = factory_map();
  std::string key(name);
  std::lock_guard<std::mutex> guard(map.lock);
  if (Factory* factory = lookup(map, key)) return factory;
  // The shortened name is tried only when some alias changed the key, so an exact hit or a name
  // with no alias costs one lookup.
  if (!normalize_factory_name(key)) return nullptr;
  return lookup(map, key);
}

void register_factory(std::string_view name, Factory* factory) {
  // A null factory removes the name, so registration never stores a null entry.
  if (!factory) {
    unregister_factory(name);
    return;
  }
  FactoryMap& map = factory_map();
  std::lock_guard<std::mutex> guard(map.lock);
  // Registering a name that is already present replaces the earlier factory.
  map.factories[std::string(name)] = factory;
}

void unregister_factory(std::string_view name) {
  FactoryMap& map = factory_map();
  std::lock_guard<std::mutex> guard(map.lock);
  map.factories.erase(std::string(name));
}

}  // namespace orvik::io

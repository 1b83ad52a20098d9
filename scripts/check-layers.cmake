# Checks every #include of the engine and of the packages against the layers, headers included
# (linking catches only calls): run as `cmake -DROOT=<project> -P scripts/check-layers.cmake`;
# CTest runs it as the test LayerIncludes. Tests are left out: they build whole worlds.
#
# - A module of engine/ includes only its own headers and those of the modules before it:
#   core, content, map, mapgen, players, entities, world, api.
# - A package (games/, mods/) includes only the engine headers of the package-facing interface
#   below (the README's layer section names them); the engine's start-up (engine/api/startup.h,
#   engine/api/loader.h) and the engine's internals stay out of reach.
if(NOT ROOT)
  message(FATAL_ERROR "usage: cmake -DROOT=<project folder> -P check-layers.cmake")
endif()

set(LAYERS core content map mapgen players entities world api)

set(PACKAGE_FACING
  engine/api/api.h
  engine/content/craft.h engine/content/damage.h engine/content/defs.h engine/content/object.h
  engine/core/assign.h engine/core/clock.h engine/core/digest.h engine/core/log.h engine/core/numtext.h
  engine/core/pos.h engine/core/random.h engine/core/settings.h engine/core/worker.h
  engine/entities/entities.h engine/entities/object.h
  engine/map/area_search.h engine/map/inventory.h engine/map/nodemeta.h engine/map/nodequery.h
  engine/map/voxel.h
  engine/mapgen/light.h engine/mapgen/mapgen.h engine/mapgen/noise.h engine/mapgen/schematic.h
  engine/mapgen/schematic_cache.h
  engine/players/player.h engine/players/players.h
  engine/world/world.h)

set(faults "")

# The engine headers a file includes, one "line:header" each.
function(engine_includes file out)
  file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"engine/")
  set(found "")
  foreach(line ${lines})
    if(line MATCHES "\"(engine/[^\"]+)\"")
      list(APPEND found ${CMAKE_MATCH_1})
    endif()
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE engine_files RELATIVE ${ROOT} ${ROOT}/engine/*.h ${ROOT}/engine/*.cpp)
foreach(rel ${engine_files})
  if(rel MATCHES "/tests/")
    continue()
  endif()
  string(REGEX REPLACE "^engine/([a-z_]+)/.*" "\\1" module ${rel})
  list(FIND LAYERS ${module} own)
  if(own LESS 0)
    list(APPEND faults "${rel}: in no declared module (${LAYERS})")
    continue()
  endif()
  engine_includes(${ROOT}/${rel} headers)
  foreach(h ${headers})
    string(REGEX REPLACE "^engine/([a-z_]+)/.*" "\\1" target ${h})
    list(FIND LAYERS ${target} rank)
    if(rank LESS 0 OR rank GREATER own)
      list(APPEND faults "${rel}: includes ${h}, which module ${module} does not stand on")
    endif()
  endforeach()
endforeach()

file(GLOB_RECURSE package_files RELATIVE ${ROOT} ${ROOT}/games/*.h ${ROOT}/games/*.cpp ${ROOT}/mods/*.h
     ${ROOT}/mods/*.cpp)
foreach(rel ${package_files})
  if(rel MATCHES "/tests/")
    continue()
  endif()
  engine_includes(${ROOT}/${rel} headers)
  foreach(h ${headers})
    list(FIND PACKAGE_FACING ${h} allowed)
    if(allowed LESS 0)
      list(APPEND faults "${rel}: includes ${h}, which is not of the package-facing interface")
    endif()
  endforeach()
endforeach()

if(faults)
  list(LENGTH faults n)
  string(REPLACE ";" "\n  " text "${faults}")
  message(FATAL_ERROR "${n} include(s) against the layers:\n  ${text}")
endif()
message(STATUS "layers: every include of engine/, games/ and mods/ stands on what it may")

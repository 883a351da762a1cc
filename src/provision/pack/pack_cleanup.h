#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "provision/pack/pack_meta.h"

namespace quillmar {

// Name prefixes (lower case) of the pack's own mods: an older file of one of these goes when
// the pack lists a newer name.
inline constexpr std::array<std::string_view, 8> _MANAGED_MOD_PREFIXES = {
    "quillmarmenu-",  "quillmarhub-",        "quillmarportal-", "quillmaritemedit-",
    "quillmarsolar-", "quillmarchunklimit-", "vexomauth-",      "simplecustomearlyloading-"};

// Mods the pack dropped: their jars are removed wherever they turn up.
inline constexpr std::array<std::string_view, 59> _LEFTOVER_MOD_PREFIXES = {
    "quillmar-ru-",
    "fancymenu_",
    "fancymenu-",
    "konkrete_",
    "konkrete-",
    "dankstorage-",
    "laserio-",
    "laserio_",
    "cc-tweaked-",
    "advancedperipherals-",
    "chemlib-",
    "alchemistry-",
    "alchemylib-",
    "ae2alchemistryaddon-",
    "refinedstorage-",
    "refinedstorageaddons-",
    "extrastorage-",
    "rsinfinitybooster-",
    "rsinsertexportupgrade-",
    "rsrequestify-",
    "cabletiers-",
    "refinedpolymorph-",
    "universalgrid-",
    "fluxnetworks-",
    "logisticsnetworks-",
    "woot-revived-",
    "woot_revived-",
    "bloodmagicwootaddon-",
    "botaniawootaddon-",
    "ifwootaddon-",
    "darkmodeeverywhere-",
    "twilightforest-",
    "mutantmonsters-",
    "javd-",
    "compactmachines-",
    "dimensionalpocketsii-",
    "hunting_dimension_reforged-",
    "lostcities-",
    "rftoolsdim-",
    "endlessbiomes",
    "moogsendstructures-",
    "moogsnetherstructures-",
    "moogs_structures-",
    "theouterend-",
    "yungsapi-",
    "yungsbetterendisland-",
    "yungsbetternetherfortresses-",
    "bygonenether-",
    "formations-",
    "formationsnether-",
    "gardens-of-the-dead-",
    "lootintegrations_yungs-",
    "lrdynamicdungeon-",
    "structureessentials-",
    "moremobvariants-",
    "moredragoneggs-",
    "openblockstrophies-",
    "block_factorys_bosses-",
    "witherskeletontweaks-",
};

inline constexpr std::array<std::string_view, 1> _LEFTOVER_CONFIG_DIRS = {"config/fancymenu"};

inline constexpr std::array<std::string_view, 4> _LEFTOVER_KUBEJS_DATA_DIRS = {
    "kubejs/data/lostcities", "kubejs/data/lrdynamicdungeon", "kubejs/data/botanypots/recipes/twilightforest",
    "kubejs/data/hostilenetworks/data_models/twilightforest"};

// Deletes jars directly in mods/ that carry one of the pack's own prefixes, unless the pack
// lists that name (compared in lower case). A player's own mods don't match and stay.
// Failures are ignored.
void cleanup_managed_mod_aliases(const std::filesystem::path& game_dir,
                                 const std::vector<std::string>& keep_paths);

// Deletes jars of dropped mods directly in mods/ and the folders they left behind. Failures
// are ignored; a folder whose removal fails stays as far as it got.
void cleanup_leftover_client_mods(const std::filesystem::path& game_dir);

// Both of the above for the pack's listed files, with one read of mods/.
void cleanup_pack_leftovers(const std::filesystem::path& game_dir, const std::vector<PackFileEntry>& listed);

}  // namespace quillmar

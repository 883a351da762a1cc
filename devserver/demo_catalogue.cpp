#include "devserver/demo_catalogue.h"

namespace quillmar::devserver {

// Each server shows another way the API writes its fields: a banner path or an absolute
// address, the game version in mc_version, in version behind a word, or only in the subtitle,
// a numeric or a string id and port. Two have no banner, so their cards show the built-in
// pictures their names pick ("creative" the technical one, the islands the sky one).
Json demo_servers(const std::string& base_url) {
    return Json::array({
        {{"id", 1},
         {"name", "Infinity Skyblock"},
         {"subtitle", "Forge-сборка 1.20.1, 300 модов"},
         {"description", "Остров в пустоте, квесты и автоматизация. Вайп раз в сезон."},
         {"banner_url", "/api/public/banners/1.png"},
         {"mc_version", "1.20.1"},
         {"host", "127.0.0.1"},
         {"port", 25565}},
        {{"id", 2},
         {"name", "Техномагия"},
         {"subtitle", "Технологии и магия на Forge 1.20.1"},
         {"description", "Create, Mekanism и Ars Nouveau в одном мире."},
         {"banner_url", base_url + "/api/public/banners/2.png"},
         {"mc_version", "latest"},
         {"version", "1.20.1"},
         {"host", "127.0.0.1"},
         {"port", "25566"}},
        {{"id", "creative"},
         {"name", "creative"},
         {"subtitle", "Творческий мир, версия 1.20.1"},
         {"description", "Стройте без ограничений."},
         {"host", "127.0.0.1"},
         {"port", 25567}},
        {{"id", 4},
         {"name", "Небесные острова"},
         {"subtitle", "Классический скайблок без банера"},
         {"description", "Начните с одного блока."},
         {"mc_version", "1.20.1"},
         {"host", "127.0.0.1"},
         {"port", 25568}},
    });
}

std::string server_key(const Json& server) {
    const Json& id = server.at("id");
    return id.is_string() ? id.get<std::string>() : id.dump();
}

Json pack_json(const DemoData& data, const std::string& base_url) {
    Json files = Json::array();
    for (const auto& file : data.files)
        files.push_back({{"path", file.path},
                         {"url", base_url + "/downloads/files/" + file.path},
                         {"sha256", file.sha256},
                         {"size", file.size}});
    return {{"version", data.pack_version},
            {"minecraft", "1.20.1"},
            {"forge", "47.4.20"},
            {"bootstrap",
             {{"version", data.pack_version},
              {"url", base_url + "/downloads/bootstrap/" + data.bootstrap_name},
              {"sha256", data.bootstrap_sha256},
              {"size", data.bootstrap_zip.size()}}},
            {"files", files}};
}

Json public_status() {
    return {{"online", 12}, {"max_players", 750}};
}

}  // namespace quillmar::devserver

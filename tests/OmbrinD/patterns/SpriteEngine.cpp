/*
 * Registers canned replies on a fake projector, builds the sprite processor under test, and reads
 * back the requests that reached the fake. The readers take the fake's recorded texts afresh on
 * each call and start at a shared index.
 */
#include "SpriteEngine.h"

namespace OmbrinTest {

SpriteEngine::SpriteEngine(int version) {
    fake.setResult("sprites:version", json("{\"version\":" + std::to_string(version) + "}"));
    fake.setResult("sprites:loadPixmaps", Json::Value(5));
    fake.setResult("sprites:drawSprites", Json::Value(9));
    for (const char* method : {"sprites:moveSprites", "sprites:clearPixmaps", "sprites:clearSprites",
                               "sprites:showSprites", "sprites:hideSprites", "sprites:drawLines"})
        fake.setResult(method, Json::Value(true));
    sprites = std::make_shared<OmbrinSpriteProcessor>(interpreter);
}

std::vector<Json::Value> SpriteEngine::paramsOf(const std::string& method) const {
    std::vector<Json::Value> found;
    const auto requests = fake.requests();
    // The index starts at 1, which passes over the version request, so a test sees just what it
    // caused itself.
    for (std::size_t i = m_skip; i < requests.size(); ++i) {
        const Json::Value request = json(requests[i].text);
        if (request["method"].asString() == method)
            found.push_back(request["params"]);
    }
    return found;
}

std::vector<std::string> SpriteEngine::methods() const {
    std::vector<std::string> found;
    const auto requests = fake.requests();
    for (std::size_t i = m_skip; i < requests.size(); ++i)
        found.push_back(json(requests[i].text)["method"].asString());
    return found;
}

void SpriteEngine::forget() {
    // The fake keeps its whole record; only the start index moves to its present end.
    m_skip = fake.requests().size();
}

}  // namespace OmbrinTest

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/audio/audio_source.h"
#include "platform/headless/headless_backend.h"
#include "tests/support/world.h"

namespace {

using bf::SoundRef;

// A source plays its clips by the number the backend gave the name; the
// counts the run report shows must be those of playing by name.
TEST(SoundCounts, PlaysByIdCountAsPlaysByName) {
    bf::test::World world;
    auto& backend = dynamic_cast<bf::HeadlessBackend&>(world.engine().backend());
    bf::GameObject* o = world.object("Knight");
    auto* source = o->add<bf::AudioSource>();
    bf::GameObject* other = world.object("Archer");
    auto* second = other->add<bf::AudioSource>();
    world.wake(o);
    world.wake(other);

    const SoundRef strike{"strike"}, shot{"shot"};
    backend.playSound(strike, 0, 1);  // by name, before any id exists
    for (int i = 0; i < 3; ++i) source->playOneShot(strike);
    source->playOneShot(shot);  // another clip on the same source
    source->playOneShot(strike);
    second->playOneShot(strike);
    source->playOneShot(SoundRef{});  // no clip: nothing played
    SoundRef edited{"strike"};
    source->playOneShot(edited);
    edited.name = "shot";  // the same field, another clip
    source->playOneShot(edited);
    const std::map<std::string, int> expected{{"shot", 2}, {"strike", 7}};
    EXPECT_EQ(backend.played(), expected);
    EXPECT_EQ(source->playedCount(), 7);

    // A number belongs to its clip: given with another clip, or out of
    // range, the clip is counted by its name all the same.
    const int id = backend.playSoundById(-1, SoundRef{"silence"}, 0, 1);
    EXPECT_EQ(backend.playSoundById(id, SoundRef{"silence"}, 0, 1), id);
    const int odd = backend.playSoundById(id, SoundRef{"odd"}, 0, 1);
    EXPECT_NE(odd, id);
    EXPECT_EQ(backend.playSoundById(999, SoundRef{"odd"}, 0, 1), odd);
    EXPECT_EQ(backend.played().at("silence"), 2);
    EXPECT_EQ(backend.played().at("odd"), 2);
    EXPECT_EQ(backend.played().at("strike"), 7);
    EXPECT_EQ(backend.played().size(), 4u);
}

}  // namespace

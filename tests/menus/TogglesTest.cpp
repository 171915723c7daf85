// The option toggles, the sound toggle and the play button in the fixture main menu: faces,
// stored values, the global volume, and what survives a restart.

#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "menus/MenuSceneFixture.h"
#include "menus/SoundToggle.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"

namespace tovel::testing {
namespace {

// Presses the menu's buttons by operation name, as the scene's own buttons do, then compares the
// sprite shown, the audio volume and the stored value. The constructor prepares the save before a
// test opens a scene, because a toggle takes its first face from the store. OnDisk reads the file
// through a second store, so a value set but not saved does not count. Restart swaps the runtime,
// store and audio but keeps the folder, which leaves the file as the only carrier of a choice.
class TogglesTest : public MenuSceneTest {
 protected:
  // The fresh save writes CinematicPlay as 0; deleting that key puts the save past the cinematic.
  TogglesTest() {
    Helper::InitSaveData(0);
    store->DeleteKey(Helper::kCinematicPlayKey);
    store->Save();
  }
  std::string Face(const char* toggle) { return Find(toggle).GetComponent<Image>()->SpriteName(); }
  // What the store's file holds, read by a store of its own: only what was saved counts.
  std::optional<int> OnDisk(const std::string& key) {
    auto reader = SqlitePreferenceStore::OpenInFolder(folder.Path(), runtime().GetLog());
    // Keeps an absent key apart from a stored 0, which the toggles treat differently: absent means
    // on.
    if (!reader->HasKey(key)) return std::nullopt;
    return reader->GetInt(key);
  }
};

TEST_F(TogglesTest, TheSoundToggleStartsOnAtFullVolumeAndAPressMutesTheGameForGood) {
  // Starts away from full volume, so the 1.0 below can only come from opening the scene.
  audio->SetVolume(0.25f);
  Open("MainMenu");
  EXPECT_EQ(Face("Sound"), "sound-on");
  EXPECT_FLOAT_EQ(audio->Volume(), 1.0f);

  ASSERT_TRUE(Call(Find("Sound"), "Toggle"));
  EXPECT_EQ(Face("Sound"), "sound-off");
  EXPECT_FLOAT_EQ(audio->Volume(), 0.0f);
  EXPECT_EQ(OnDisk("SoundToggle"), 0);

  Restart();
  EXPECT_FLOAT_EQ(audio->Volume(), 1.0f);  // a new run's audio starts loud
  Open("MainMenu");
  EXPECT_EQ(Face("Sound"), "sound-off");
  EXPECT_FLOAT_EQ(audio->Volume(), 0.0f);

  ASSERT_TRUE(Call(Find("Sound"), "Toggle"));
  EXPECT_EQ(Face("Sound"), "sound-on");
  EXPECT_FLOAT_EQ(audio->Volume(), 1.0f);
  EXPECT_EQ(OnDisk("SoundToggle"), 1);
}

TEST_F(TogglesTest, TheSoundToggleSavesEvenWhenItsSceneTurnsAutoSaveOff) {
  Open("MainMenu");
  Find("Sound").GetComponent<SoundToggle>()->_autoSave = false;
  ASSERT_TRUE(Call(Find("Sound"), "Toggle"));
  EXPECT_EQ(OnDisk("SoundToggle"), 0);
}

TEST_F(TogglesTest, AnOptionToggleAlternatesAndStoresEachPress) {
  struct Case {
    const char* name;
    std::optional<int> stored;  // before the scene starts
    const char* startFace;
    std::vector<int> stores;  // after each press
  };
  // An absent key counts as on, so its first press stores 0, while a stored 0 goes to 1 first.
  const Case cases[] = {{"from off", 0, "sound-off", {1, 0, 1}},
                        {"from absent (on)", std::nullopt, "sound-on", {0, 1, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both cases share one store, and the first leaves a 1 behind that would hide the absent case.
    store->DeleteKey("OptionVibration");
    if (c.stored) store->SetInt("OptionVibration", *c.stored);
    store->Save();
    Open("MainMenu");
    EXPECT_EQ(Face("Vibration"), c.startFace);
    for (int value : c.stores) {
      ASSERT_TRUE(Call(Find("Vibration"), "Toggle"));
      EXPECT_EQ(OnDisk("OptionVibration"), value);
      EXPECT_EQ(Face("Vibration"), value > 0 ? "sound-on" : "sound-off");
    }
  }
  EXPECT_FLOAT_EQ(audio->Volume(), 1.0f);  // only the sound toggle touches the volume
}

TEST_F(TogglesTest, WithoutAutoSaveAToggleNeverWritesAndShowsTheFaceOppositeTheStoredValue) {
  struct Case {
    const char* name;
    std::optional<int> stored;
    const char* face;  // after every press
  };
  const Case cases[] = {{"absent (on)", std::nullopt, "sound-off"}, {"off", 0, "sound-on"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    store->DeleteKey("OptionHints");
    if (c.stored) store->SetInt("OptionHints", *c.stored);
    store->Save();
    Open("MainMenu");
    // The second press shows the same face as the first, since the stored value it opposes has not
    // moved.
    for (int press = 0; press < 2; ++press) {
      ASSERT_TRUE(Call(Find("Hints"), "Toggle"));
      EXPECT_EQ(Face("Hints"), c.face);
      // The open store is checked too, as it would reveal a write that was never saved to the
      // file.
      EXPECT_EQ(store->HasKey("OptionHints"), c.stored.has_value());
      EXPECT_EQ(OnDisk("OptionHints"), c.stored);
    }
  }
}

TEST_F(TogglesTest, ThePlayButtonShowsItsCanvasAndResetsTheNearestAnimatorsState) {
  Open("MainMenu");
  Canvas& screen = *Child("Hud", "Screen").GetComponent<Canvas>();
  Animator& hud = *Find("Hud").GetComponent<Animator>();
  // The canvas must start hidden and the state at 2, or the checks after the press would prove
  // nothing.
  ASSERT_FALSE(screen.IsEnabled());
  ASSERT_EQ(hud.GetInteger("state"), 2);
  ASSERT_TRUE(Call(Find("Play"), "OnPlayButton"));
  EXPECT_TRUE(screen.IsEnabled());
  EXPECT_EQ(hud.GetInteger("state"), 0);
  EXPECT_EQ(runtime().FirstContentError(), "");
}

}  // namespace
}  // namespace tovel::testing

#pragma once
// Gives a new player a fresh save (Helper::InitSaveData with InitialCoin crystals) when it is
// created, if the store holds no first-run marker ("TovelSaveCreated") or ForceNewGame is set;
// otherwise it leaves the save alone. It belongs on an object of the first scene, so it runs
// before any screen reads the store: the bootstrap prefab carries it.

#include <cstdint>

#include "platform/core/Component.h"

namespace tovel {

class Registry;

class InitializeNewUser : public Component {
 public:
  // Every start wipes the save: progress, crystals and options.
  bool ForceNewGame = false;
  std::int32_t InitialCoin = 0;

  void Awake() override;
  static void Register(Registry& registry);
};

}  // namespace tovel

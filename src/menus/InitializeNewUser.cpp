/*
 * Decides at creation whether the save must be started afresh, leaving the writing itself to
 * `Helper::InitSaveData`.
 */
#include "menus/InitializeNewUser.h"

#include "menus/Helper.h"
#include "platform/core/Registry.h"
#include "platform/core/Runtime.h"
#include "platform/store/PreferenceStore.h"

namespace tovel {

void InitializeNewUser::Register(Registry& registry) {
  registry.Register<InitializeNewUser>("InitializeNewUser")
      .Field("ForceNewGame", &InitializeNewUser::ForceNewGame)
      .Field("InitialCoin", &InitializeNewUser::InitialCoin);
}

void InitializeNewUser::Awake() {
  Runtime* runtime = Runtime::Current();
  PreferenceStore* store = runtime ? runtime->Services().preferences : nullptr;
  // Without a store the fresh save says so itself.
  if (ForceNewGame || !store || !store->HasKey(Helper::kFirstRunKey)) {
    // This also writes the first-run marker, so later starts skip the branch unless `ForceNewGame`
    // is set.
    Helper::InitSaveData(InitialCoin);
  }
}

}  // namespace tovel

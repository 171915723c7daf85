#pragma once
// A movable puzzle piece: one kinematic body made of cube parts (root, part, collider object at
// the part's origin on layer 11), standing on a grid of cells (layer 14). A request (drag,
// push) is decided at once: it either starts a smooth motion and records the sounds to play, or
// it is rejected with invalid feedback and changes no position. The motion happens in the
// following physics steps; the sounds play at the block's next frame update.
// Main thread only.

#include <cstdint>
#include <map>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/math/Math.h"
#include "puzzle/BlockSmoothMove.h"

namespace tovel {

class AudioSource;
class BoxCollider;
class InvisibleTrigger;
class MeshRenderer;
class MoveHistory;
class OutlineEffect;
class OutlineMarker;
class Registry;
class Rigidbody;

class Block : public Component {
 public:
  enum TRANFORMATION : std::int32_t { TRANSLATION = 1, ROTATION = 2, INVALID_ROTATION = 4 };
  enum AUDIO : std::int32_t {
    MOVE = 1,
    ROTATE = 2,
    PUSH = 4,
    SELECT = 8,
    INVALID = 16,
    PAIRMOVE = 32
  };
  // Also the factor the partner's direction is multiplied by.
  enum LINKED_TYPE : std::int32_t { MIRROR = -1, PAIR = 1 };

  // Scene values.
  bool _canMove = true;
  bool _canRotate = true;
  bool _canPushed = false;
  std::int32_t _zOrder = 0;
  float _moveSpeed = 0;    // world units per second; 0 or less: the next physics step
  float _rotateSpeed = 0;  // degrees per second; same rule
  Ref<AudioSource> _blockMove;
  Ref<AudioSource> _blockRotate;
  Ref<AudioSource> _blockPushed;
  Ref<AudioSource> _blockSelect;
  Ref<AudioSource> _blockInvalidMove;
  Ref<AudioSource> _blockPairMove;
  // Blocks whose shadows this block's invisible triggers hide, by object identity.
  std::map<Id, Ref<Block>> _disabledShadowBlock;
  std::int32_t _rotationType = 1;
  std::int32_t _rotation = 0;
  std::int32_t _tranformFlag = 0;
  std::int32_t _soundFlag = 0;
  LINKED_TYPE _linkedBlockype = PAIR;
  Ref<Rigidbody> _rigidbody;
  Vec3 _rigidbodyPosition{0, 0, 0};
  Quat _rigidBodyRotation{1, 0, 0, 0};
  Ref<Block> _linkedBlock;
  std::vector<Ref<BoxCollider>> _boxColliders;
  std::vector<Ref<OutlineMarker>> _outlineRenderers;
  std::vector<Ref<MeshRenderer>> _boxRenderers;
  std::vector<Color> _boxColors;  // each part's colour at the start, in _boxRenderers' order
  std::vector<Ref<InvisibleTrigger>> _invisibleTriggers;
  Ref<OutlineEffect> _outlineEffect;
  bool _invalidMoveAudioLock = false;
  BlockSmoothMove _blockSmoothMove;
  BlockSmoothRotate _blockSmoothRotate;
  // Where this block's accepted moves are recorded (the level controller sets it); none: they
  // are not.
  Ref<MoveHistory> _moveHistory;

  // One drag step of this block, with pushing and with its linked partner. The input passes
  // false; a block forwarding the step to its partner passes true.
  void DragTo(Vec3 direction, bool calledFromLinkedBlock);
  // Whether this block may be pushed one step (of its own size) in `direction`.
  bool CanPushed(Vec3 direction);
  // Moves the block one step of its own size without any check.
  void PushTo(Vec3 direction);
  void SetSelected(bool val, bool callFromLinked);
  void SetValidMove(bool val);
  void DisableOutline();
  void SetSmoothMove(Vec3 start, Vec3 end);

  // One quarter-turn request about the block's own vertical axis (the input passes 1). A
  // block forwarding the turn to its partner passes true.
  void Rotate(std::int32_t rotateDirection, bool calledFromLinkedBlock);
  // Starts the animation of an accepted turn, or the invalid display of a rejected one.
  void SetSmoothRotate(Quat start, Quat end, bool validRotation);
  std::int32_t GetRotationType() const { return _rotationType; }
  std::int32_t GetRotation() const { return _rotation; }
  void SetLinkedBlock(Block* block, LINKED_TYPE linkType);
  // Puts the resting block at once where an undo says, turned `quarterTurns` (the count its
  // goals judge), with no slide, no sound and no outline.
  void SnapTo(Vec3 position, Quat rotation, std::int32_t quarterTurns);

  // Where the block is going: the end of its running slide (its body's position when it is not
  // sliding) and of its running turn (its body's rotation when it is not turning). Every
  // block's requests see every other block there from the moment it was sent.
  Vec3 MoveDestination() const;
  Quat TurnDestination() const;

  // Whether this block counts for goals as far as its invisible triggers go: always without
  // any; otherwise only while it hides at least one block and none of a lower _zOrder.
  bool isValidInvisibleTrigger() const;

  void Awake() override;
  void Start() override;
  void FixedUpdate() override;
  void Update() override;

  static void Register(Registry& registry);

 private:
  void BackupCollidersForCollisionCheck();
  void RestoreCollidersForCollisonCheck();
  void Reject();
  void PlaySounds();
  void RotationStep();
  // A part's colour when no feedback tints it.
  Color OwnColor(std::size_t part) const;
  Vec3 BodyPosition() const;
  Quat BodyRotation() const;
  // Where a push starts from: the end of a running translation, so a block pushed while it
  // slides still ends on the grid.
  Vec3 PushBase() const;
  // Whether the top cell under `place` stands at `place`'s own height.
  bool FloorAtOwnHeight(Vec3 place) const;
};

}  // namespace tovel

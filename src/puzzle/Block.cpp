#include "puzzle/Block.h"

#include "puzzle/InvisibleTrigger.h"

#include <cmath>
#include <set>

#include "platform/audio/AudioSource.h"
#include "platform/core/ContentError.h"
#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/core/Registry.h"
#include "platform/core/Runtime.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/OutlineEffect.h"
#include "platform/render/OutlineMarker.h"
#include "puzzle/GameLayer.h"
#include "puzzle/MoveHistory.h"
#include "services/AnalyticsManager.h"

namespace tovel {

namespace {
const Color kWhite{1, 1, 1, 1};

// A solid box moved by `offset`, as a query against the solid layer; no margin is added.
BoxQuery SolidBoxAt(const Transform& box, Vec3 offset) {
  BoxQuery query;
  query.center = box.Position() + offset;
  query.halfExtents = box.LossyScale() * 0.5f;
  query.orientation = box.Rotation();
  query.layerMask = GameLayer::Mask(GameLayer::kSolid);
  return query;
}

// For the length of one request's queries, every other block that is on its way stands where it
// is going, and the asking block itself stands turned as it will be. A block sent somewhere
// holds that place from the request on, in every later request of every block, in this frame
// and the ones before its body gets there; so no two requests send two blocks into one cell,
// however the frames and physics steps fall between them. The asking block keeps its position:
// its own queries add their step to where it is now.
class DestinationView {
 public:
  explicit DestinationView(const Block& asking) {
    World* world = World::Current();
    if (!world) return;
    for (Object* object : world->HierarchyOrder()) {
      if (!object->ActiveInHierarchy()) continue;
      for (Block* block : object->GetComponents<Block>()) {
        const bool moving = (block->_tranformFlag & Block::TRANSLATION) && block != &asking;
        const bool turning = block->_tranformFlag & Block::ROTATION;
        if (!moving && !turning) continue;
        Transform& t = block->GetTransform();
        _placed.push_back({&t, t.LocalPosition(), t.LocalRotation()});
        if (moving) t.SetPosition(block->MoveDestination());
        if (turning) t.SetRotation(block->TurnDestination());
      }
    }
  }
  ~DestinationView() {
    // Back to the very same local values, not recomputed from world ones.
    for (auto it = _placed.rbegin(); it != _placed.rend(); ++it) {
      it->transform->SetLocalPoseUnlisted(it->position, it->rotation);
      it->transform->NoteChange(Transform::kPoseChanged);
    }
  }
  DestinationView(const DestinationView&) = delete;
  DestinationView& operator=(const DestinationView&) = delete;

 private:
  struct Placed {
    Transform* transform;
    Vec3 position;
    Quat rotation;
  };
  std::vector<Placed> _placed;
};

}  // namespace

void Block::Register(Registry& registry) {
  registry.RegisterEnum<LINKED_TYPE>("LINKED_TYPE", {{"MIRROR", MIRROR}, {"PAIR", PAIR}});
  registry.Register<Block>("Block")
      .Field("_canMove", &Block::_canMove)
      .Field("_canRotate", &Block::_canRotate)
      .Field("_canPushed", &Block::_canPushed)
      .Field("_zOrder", &Block::_zOrder)
      .Field("_moveSpeed", &Block::_moveSpeed)
      .Field("_rotateSpeed", &Block::_rotateSpeed)
      .Field("_blockMove", &Block::_blockMove)
      .Field("_blockRotate", &Block::_blockRotate)
      .Field("_blockPushed", &Block::_blockPushed)
      .Field("_blockSelect", &Block::_blockSelect)
      .Field("_blockInvalidMove", &Block::_blockInvalidMove)
      .Field("_blockPairMove", &Block::_blockPairMove)
      .Field("_linkedBlockype", &Block::_linkedBlockype)
      .Field("_linkedBlock", &Block::_linkedBlock);
}

void Block::Awake() {
  std::vector<OutlineMarker*> markers = GetComponentsInChildren<OutlineMarker>();
  _outlineRenderers.assign(markers.begin(), markers.end());
  for (OutlineMarker* m : markers) {
    m->SetEnabled(false);
    m->_colorIndex = 0;
    m->_eraseRenderer = false;
  }
  std::vector<MeshRenderer*> renderers = GetComponentsInChildren<MeshRenderer>();
  _boxRenderers.assign(renderers.begin(), renderers.end());
  // A part's own colour is its palette tint when the level gives a plain colour, not a
  // material: the feedback's "no tint" must come back to it, not to white.
  _boxColors.clear();
  for (MeshRenderer* r : renderers) _boxColors.push_back(r->GetColor());
  std::vector<InvisibleTrigger*> triggers = GetComponentsInChildren<InvisibleTrigger>();
  _invisibleTriggers.assign(triggers.begin(), triggers.end());
  Camera* camera = Camera::Main();
  _outlineEffect = camera ? camera->GetComponent<OutlineEffect>() : nullptr;
  if (!_outlineEffect) {
    ReportContentError(*this, "", "the main camera has no OutlineEffect to outline the block");
  }
}

void Block::Start() {
  _boxColliders.clear();
  for (BoxCollider* c : GetComponentsInChildren<BoxCollider>()) {
    if (c->GetObject().GetLayer() == GameLayer::kSolid) _boxColliders.emplace_back(c);
  }
  _rigidbody = GetComponent<Rigidbody>();
  _rigidbodyPosition = Vec3(0, 0, 0);
  _rigidBodyRotation = Quat(1, 0, 0, 0);
  _tranformFlag = 0;
  _soundFlag = 0;
  _rotation = math::QuarterTurns(GetTransform().LocalEulerAngles().y);
  _rotationType = 1 << _rotation;
  if (!_rigidbody) {
    ReportContentError(*this, "_rigidbody", "the block's root object has no Rigidbody");
  }
  const std::pair<const char*, const Ref<AudioSource>*> sources[] = {
      {"_blockMove", &_blockMove},
      {"_blockRotate", &_blockRotate},
      {"_blockPushed", &_blockPushed},
      {"_blockSelect", &_blockSelect},
      {"_blockInvalidMove", &_blockInvalidMove},
      {"_blockPairMove", &_blockPairMove}};
  for (const auto& [name, source] : sources) {
    if (!*source) ReportContentError(*this, name, "not set");
  }
}

Vec3 Block::BodyPosition() const {
  return _rigidbody ? _rigidbody->Position() : GetTransform().Position();
}

Quat Block::BodyRotation() const {
  return _rigidbody ? _rigidbody->Rotation() : GetTransform().Rotation();
}

void Block::BackupCollidersForCollisionCheck() {
  for (const Ref<BoxCollider>& c : _boxColliders) {
    if (c) c->GetObject().SetLayer(GameLayer::kSelfCheck);
  }
}

void Block::RestoreCollidersForCollisonCheck() {
  for (const Ref<BoxCollider>& c : _boxColliders) {
    if (c) c->GetObject().SetLayer(GameLayer::kSolid);
  }
}

void Block::Reject() {
  _soundFlag |= INVALID;
  SetValidMove(false);
}

void Block::DragTo(Vec3 direction, bool calledFromLinkedBlock) {
  if (!_canMove) return Reject();
  Physics* physics = Physics::Current();
  if (!physics) return Reject();
  Transform& root = GetTransform();
  const Vec3 step = direction * root.LossyScale();
  const Vec3 target = root.Position() + step;

  RayQuery ray;
  ray.origin = target + root.Up() * 1000.0f;
  ray.direction = -root.Up();
  ray.layerMask = GameLayer::Mask(GameLayer::kCell);
  RayHit hit;
  if (!physics->Raycast(ray, hit)) return Reject();
  const Vec3 offset = hit.collider->GetTransform().Position() - root.Position();
  // The same step asked again while the block slides (a finger held beyond a raised cell asks
  // for it every frame) finds the cell the block is already going to: it goes on, and it is no
  // new move.
  if ((_tranformFlag & TRANSLATION) && direction != Vec3(0.0f) &&
      glm::distance(root.Position() + offset, MoveDestination()) < 1e-4f) {
    return;
  }

  // Blocks in the way, each once however many boxes meet it. A block on its way counts where
  // it is going: one this drag pushed a frame ago is not pushed again while it slides off, and
  // one sliding into this cell is in the way before it gets there.
  std::set<Id> seen;
  std::vector<Block*> inTheWay;
  {
    DestinationView view(*this);
    std::vector<BoxCollider*> found;
    BackupCollidersForCollisionCheck();
    for (const Ref<BoxCollider>& box : _boxColliders) {
      if (!box) continue;
      physics->OverlapBox(SolidBoxAt(box->GetTransform(), offset), found);
      for (BoxCollider* other : found) {
        Block* block = other->GetObject().GetComponentInParent<Block>();
        if (!block) {
          RestoreCollidersForCollisonCheck();
          return Reject();
        }
        if (seen.insert(block->GetObject().GetId()).second) inTheWay.push_back(block);
      }
    }
    RestoreCollidersForCollisonCheck();
  }

  if (calledFromLinkedBlock && !inTheWay.empty()) return Reject();
  // The player's step is recorded with every block as it stood before it; a drag asking for no
  // step (the finger off the block, not far enough to take one) is accepted where the block
  // stands and moves nothing, so it is no move.
  MoveHistory* history =
      calledFromLinkedBlock || direction == Vec3(0.0f) ? nullptr : _moveHistory.Get();
  MoveHistory::LevelState before = history ? history->Capture() : MoveHistory::LevelState();
  // The move starts before the pushes are checked, so that they see this block where it is
  // going: a step down off a terrace brings a part that stood above a pushed block down into
  // the cell that block would be pushed to. A refusal puts the old move back.
  const BlockSmoothMove wasMoving = _blockSmoothMove;
  const std::int32_t wasFlags = _tranformFlag;
  const Vec3 wasHeading = _rigidbodyPosition;
  _rigidbodyPosition = BodyPosition() + offset;
  SetSmoothMove(BodyPosition(), _rigidbodyPosition);
  for (Block* block : inTheWay) {
    if (!block->CanPushed(direction)) {
      _blockSmoothMove = wasMoving;
      _tranformFlag = wasFlags;
      _rigidbodyPosition = wasHeading;
      return Reject();
    }
  }
  for (Block* block : inTheWay) block->PushTo(direction);
  // The partner sees this block, and the blocks it pushed, where they are now going. It
  // measures its own step from where it is: a partner this drag pushed ends on the cell past
  // the one it stood on, once, whether pushed there or following.
  if (!calledFromLinkedBlock && _linkedBlock) {
    _linkedBlock->DragTo(direction * static_cast<float>(_linkedBlockype), true);
  }
  _soundFlag |= _linkedBlock ? PAIRMOVE : MOVE;
  SetValidMove(true);
  if (history) history->Push(std::move(before));
}

bool Block::CanPushed(Vec3 direction) {
  if (!_canPushed) return false;
  Physics* physics = Physics::Current();
  if (!physics) return false;
  const Vec3 step = direction * GetTransform().LossyScale() + (PushBase() - BodyPosition());
  // A pushed block keeps its height, so it needs a cell of that height under its new place:
  // pushed off the board or off a terrace's edge it would hang in the air.
  if (!FloorAtOwnHeight(BodyPosition() + step)) return false;
  DestinationView view(*this);
  BackupCollidersForCollisionCheck();
  for (const Ref<BoxCollider>& box : _boxColliders) {
    if (!box) continue;
    if (physics->CheckBox(SolidBoxAt(box->GetTransform(), step))) {
      RestoreCollidersForCollisonCheck();
      return false;
    }
  }
  RestoreCollidersForCollisonCheck();
  return true;
}

Vec3 Block::PushBase() const { return MoveDestination(); }

bool Block::FloorAtOwnHeight(Vec3 place) const {
  Physics* physics = Physics::Current();
  if (!physics) return false;
  const Transform& root = GetTransform();
  RayQuery ray;
  ray.origin = place + root.Up() * 1000.0f;
  ray.direction = -root.Up();
  ray.layerMask = GameLayer::Mask(GameLayer::kCell);
  RayHit hit;
  if (!physics->Raycast(ray, hit)) return false;
  const float tolerance = 0.01f * root.LossyScale().y;
  return std::abs(hit.collider->GetTransform().Position().y - place.y) <= tolerance;
}

Vec3 Block::MoveDestination() const {
  return (_tranformFlag & TRANSLATION) ? _blockSmoothMove._endMarker : BodyPosition();
}

Quat Block::TurnDestination() const {
  return (_tranformFlag & ROTATION) ? _blockSmoothRotate._endMarker : BodyRotation();
}

void Block::PushTo(Vec3 direction) {
  const Vec3 step = direction * GetTransform().LossyScale();
  _rigidbodyPosition = PushBase() + step;
  SetSmoothMove(BodyPosition(), _rigidbodyPosition);
  _soundFlag |= PUSH;
}

void Block::SetSmoothMove(Vec3 start, Vec3 end) {
  _tranformFlag |= TRANSLATION;
  _blockSmoothMove._startTime = Time::time();
  _blockSmoothMove._startMarker = start;
  _blockSmoothMove._endMarker = end;
  _blockSmoothMove._journeyLength = glm::distance(start, end);
}

void Block::FixedUpdate() {
  if ((_tranformFlag & TRANSLATION) && _rigidbody) {
    const BlockSmoothMove& m = _blockSmoothMove;
    bool done = true;
    if (_moveSpeed > 0) {
      float fraction = (Time::time() - m._startTime) * _moveSpeed / m._journeyLength;
      // A journey of length 0 gives NaN (or infinity): that counts as arrived.
      if (fraction < 1) {
        _rigidbody->MovePosition(math::Lerp(m._startMarker, m._endMarker, fraction));
        done = false;
      }
    }
    if (done) {
      _rigidbody->MovePosition(m._endMarker);
      _tranformFlag &= ~TRANSLATION;
    }
    _rigidbodyPosition = _rigidbody->Position();
  }
  RotationStep();
}

void Block::Update() {
  // The carrying block forgets what it hid once all its volumes are empty.
  bool holding = false;
  for (const Ref<InvisibleTrigger>& t : _invisibleTriggers)
    holding = holding || (t && t->IsTriggeredAny());
  if (!holding) _disabledShadowBlock.clear();
  PlaySounds();
}

bool Block::isValidInvisibleTrigger() const {
  if (_invisibleTriggers.empty()) return true;
  if (_disabledShadowBlock.empty()) return false;
  for (const auto& [id, block] : _disabledShadowBlock) {
    if (block && block->_zOrder < _zOrder) return false;
  }
  return true;
}

void Block::Rotate(std::int32_t rotateDirection, bool calledFromLinkedBlock) {
  const Quat increment = math::Euler(0, 90.0f * static_cast<float>(rotateDirection), 0);
  _rigidBodyRotation = increment;
  // A turn asked for during a turn goes on from where the running one ends, so the block comes
  // to rest on the next quarter turn, as its count says, and not between two.
  const Quat start = BodyRotation();
  const Quat end = glm::normalize(TurnDestination() * increment);
  auto reject = [&] {
    SetValidMove(false);
    // A running turn keeps its course: the refused one only shows, for as long as that lasts.
    if (_tranformFlag & ROTATION) {
      _tranformFlag |= INVALID_ROTATION;
    } else {
      SetSmoothRotate(start, end, false);
    }
  };
  if (!_canRotate) {
    _soundFlag |= INVALID;
    return reject();
  }
  Physics* physics = Physics::Current();
  const Transform& root = GetTransform();
  // The turned parts are tested where the block is going: at the end of a running slide, turned
  // from the end of a running turn, with every other block where it is going too.
  const Quat target = end;
  const Vec3 rootPosition = MoveDestination();
  const Vec3 rootScale = root.LossyScale();
  DestinationView view(*this);
  BackupCollidersForCollisionCheck();
  for (const Ref<BoxCollider>& box : _boxColliders) {
    if (!box) continue;
    // The part (the box object's parent) at its turned place about the root's origin.
    const Transform& boxTransform = box->GetTransform();
    const Transform* part = boxTransform.GetParent() ? boxTransform.GetParent() : &boxTransform;
    Vec3 partLocal = root.InverseTransformPoint(part->Position());
    BoxQuery query;
    query.center = math::TransformPoint(rootPosition, target, rootScale, partLocal);
    query.halfExtents = boxTransform.LossyScale() * 0.5f;
    query.orientation = target;
    query.layerMask = GameLayer::Mask(GameLayer::kSolid);
    if (!physics || physics->CheckBox(query)) {
      _soundFlag |= INVALID;
      RestoreCollidersForCollisonCheck();
      return reject();
    }
  }
  RestoreCollidersForCollisonCheck();
  if (MoveHistory* history = calledFromLinkedBlock ? nullptr : _moveHistory.Get()) {
    history->Push(history->Capture());
  }
  SetSmoothRotate(start, end, true);
  _rotation = (_rotation + rotateDirection + 4) % 4;
  if (_rotation < 0) _rotation += 4;  // directions below -4
  _rotationType = 1 << _rotation;
  if (!calledFromLinkedBlock && _linkedBlock) {
    _linkedBlock->Rotate(static_cast<std::int32_t>(_linkedBlockype), true);
  }
  _soundFlag |= ROTATE;
  Vantor::Analytics::AnalyticsManager::LogEvent(EventID::clicked_blockrotation);
}

void Block::SetSmoothRotate(Quat start, Quat end, bool validRotation) {
  _tranformFlag |= validRotation ? ROTATION : INVALID_ROTATION;
  _blockSmoothRotate._startTime = Time::time();
  _blockSmoothRotate._startMarker = start;
  _blockSmoothRotate._endMarker = end;
  _blockSmoothRotate._journeyLength = math::Angle(start, end);
}

void Block::RotationStep() {
  const BlockSmoothRotate& r = _blockSmoothRotate;
  const float fraction = (Time::time() - r._startTime) * _rotateSpeed / r._journeyLength;
  if (_tranformFlag & ROTATION) {
    SetValidMove(true);
    if (_rotateSpeed > 0 && fraction < 1) {
      if (_rigidbody) _rigidbody->MoveRotation(math::Nlerp(r._startMarker, r._endMarker, fraction));
    } else {
      if (_rigidbody) _rigidbody->MoveRotation(r._endMarker);
      _tranformFlag &= ~ROTATION;
    }
  }
  if (_tranformFlag & INVALID_ROTATION) {
    if (_rotateSpeed > 0) {
      if (fraction < 1) {
        SetValidMove(false);
      } else {
        SetValidMove(true);
        _tranformFlag &= ~INVALID_ROTATION;
      }
    } else {
      _tranformFlag &= ~INVALID_ROTATION;
    }
  }
}

void Block::SnapTo(Vec3 position, Quat rotation, std::int32_t quarterTurns) {
  Transform& root = GetTransform();
  root.SetPosition(position);
  root.SetRotation(rotation);
  _rigidbodyPosition = position;
  _tranformFlag = 0;
  _rotation = quarterTurns;
  _rotationType = 1 << quarterTurns;
  SetSelected(false, true);
  DisableOutline();
  _soundFlag = 0;
}

void Block::SetLinkedBlock(Block* block, LINKED_TYPE linkType) {
  _linkedBlock = block;
  _linkedBlockype = linkType;
}

void Block::PlaySounds() {
  const std::pair<AUDIO, Ref<AudioSource>*> order[] = {
      {MOVE, &_blockMove},     {ROTATE, &_blockRotate},       {PUSH, &_blockPushed},
      {SELECT, &_blockSelect}, {INVALID, &_blockInvalidMove}, {PAIRMOVE, &_blockPairMove}};
  for (const auto& [bit, ref] : order) {
    if (!(_soundFlag & bit)) continue;
    AudioSource* source = ref->Get();
    if (!source || source->IsPlaying()) continue;  // a busy source drops the request
    if (bit == INVALID) {
      if (_invalidMoveAudioLock) continue;
      _invalidMoveAudioLock = true;
    } else if (bit != SELECT) {
      _invalidMoveAudioLock = false;
    }
    source->Play();
  }
  _soundFlag = 0;
}

void Block::SetValidMove(bool val) {
  for (const Ref<OutlineMarker>& m : _outlineRenderers) {
    if (!m) continue;
    m->SetEnabled(true);
    m->_colorIndex = val ? 0 : 1;
    m->_eraseRenderer = false;
  }
  const bool tinted = !val && _outlineEffect;
  for (std::size_t i = 0; i < _boxRenderers.size(); ++i) {
    if (MeshRenderer* r = _boxRenderers[i].Get()) {
      r->SetColor(tinted ? _outlineEffect->_lineColor1 : OwnColor(i));
    }
  }
}

Color Block::OwnColor(std::size_t part) const {
  return part < _boxColors.size() ? _boxColors[part] : kWhite;
}

void Block::SetSelected(bool val, bool callFromLinked) {
  if (val) {
    _soundFlag |= SELECT;
  } else {
    _invalidMoveAudioLock = false;
  }
  for (const Ref<OutlineMarker>& m : _outlineRenderers) {
    if (!m) continue;
    m->SetEnabled(val);
    m->_colorIndex = 0;
    m->_eraseRenderer = !val;
  }
  for (std::size_t i = 0; i < _boxRenderers.size(); ++i) {
    if (MeshRenderer* r = _boxRenderers[i].Get()) r->SetColor(OwnColor(i));
  }
  if (!callFromLinked && _linkedBlock) _linkedBlock->SetSelected(val, true);
}

void Block::DisableOutline() {
  for (const Ref<OutlineMarker>& m : _outlineRenderers) {
    if (!m) continue;
    m->SetEnabled(false);
    m->_colorIndex = 0;
    m->_eraseRenderer = false;
  }
}

}  // namespace tovel

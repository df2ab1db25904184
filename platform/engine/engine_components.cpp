/*
 * Hands a fixed list of component types, from camera, physics and navigation through audio and
 * rendering to UI, to the registry the caller passes in.
 */
#include "platform/anim/animator.h"
#include "platform/audio/audio_source.h"
#include "platform/engine/camera.h"
#include "platform/engine/registry.h"
#include "platform/nav/nav_agent.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/light.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_effect.h"
#include "platform/ui/button.h"
#include "platform/ui/horizontal_layout.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/dropdown.h"
#include "platform/ui/image.h"
#include "platform/ui/outline.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/scrollbar.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_rect.h"

namespace bf {

// Each type is used as a template argument, so a header above has to declare it. Several have no
// header named after them, such as NavObstacle, Canvas and the four colliders, so an include that
// seems unused by its name may still be needed.
void registerEngineComponents(Registry& r) {
    r.add<Camera>();
    r.add<BoxCollider>();
    r.add<SphereCollider>();
    r.add<CapsuleCollider>();
    r.add<GroundCollider>();
    r.add<RigidBody>();
    r.add<NavAgent>();
    r.add<NavObstacle>();
    r.add<Animator>();
    r.add<AudioSource>();
    r.add<MeshRenderer>();
    r.add<ParticleEffect>();
    r.add<Light>();
    r.add<Canvas>();
    r.add<UiRect>();
    r.add<Button>();
    r.add<Image>();
    r.add<Text>();
    r.add<Slider>();
    r.add<Outline>();
    r.add<CanvasGroup>();
    r.add<Dropdown>();
    r.add<Scrollbar>();
    r.add<ScrollView>();
    r.add<HorizontalLayout>();
}

}  // namespace bf

#!/usr/bin/env python3
"""Writes the two-player battle: assets/templates/versus_troops.json (the five
troop types of the two-player battle), assets/templates/versus_player.json
(a player object: match manager, army command, castles, camera and HUD) and
assets/scenes/two_players.json (the field, both players and the connection
screen).

The field is the same seen from either side: turned half round about the
middle, every castle, rock and flag lands on its counterpart (a mirror
image would not do: crowds steer round each other with a handedness).
Player 1 stands at x < 0 and plays on the left half of the screen, player 2
at x > 0 on the right half. Nobody deploys in the strip from x = -2 to
x = 2. Run it again after changing it."""
import copy
import json
import os

from make_levels import (BUTTON, GOLD, PANEL, binding, button, image, label, obj, rect, replay_bar, settings_button,
                         text)

HERE = os.path.dirname(os.path.abspath(__file__))
ASSETS = os.path.join(HERE, "..", "assets")

RED = [0.85, 0.2, 0.15, 1]
BLUE = [0.2, 0.4, 0.9, 1]
DARK = [0, 0, 0, 0.55]
PLAYER = "GameManagerMultiplayer"
PLAYER_X = 42          # each player object stands this far from the middle
CASTLE_LIVES = 3000

# Troop types: single-player template they are drawn like, name, unit type,
# price, button picture, and the two-player values.
TROOPS = [
    ("Knight soldier", "Versus soldier", "Soldier", 50, "soldier icon",
     dict(lives=110, damage=11, minAttackDistance=10, castleStoppingDistance=1.5)),
    ("Knight spearman", "Versus spearman", "Spearman", 90, "spear icon",
     dict(lives=220, damage=15, minAttackDistance=9, castleStoppingDistance=2.0)),
    ("Knight archer", "Versus archer", "Archer", 70, "archer icon",
     dict(lives=70, damage=9, minAttackDistance=18, castleStoppingDistance=10)),
    ("Knight gunner", "Versus gunner", "Gunner", 120, "gunner icon",
     dict(lives=90, damage=20, minAttackDistance=22, castleStoppingDistance=13)),
    ("Knight wizard", "Versus wizard", "Wizard", 160, "wizard icon",
     dict(lives=150, damage=12, minAttackDistance=14, castleStoppingDistance=8)),
]


def versus_troop(source, name, unit_type, values):
    """The two-player twin of a single-player troop template: the same body,
    CharacterMultiplayer in place of Character, ArcherMultiplayer in place of
    the ranged behaviours, no dust, no skeletons, switched on from the start."""
    t = copy.deepcopy(source)
    t["name"] = name
    t["tag"] = "Untagged"
    comps = []
    for c in t["components"]:
        kind = c["type"]
        if kind == "Character":
            comps.append(dict({"type": "CharacterMultiplayer", "dieParticles": c["dieParticles"], "unitType": unit_type,
                               "healthBarFill": "Health/Healthbar/Fill"}, **values))
        elif kind in ("archer", "shooter"):
            shot = {"type": "ArcherMultiplayer", "arrow": c["arrow"], "arrowSpawner": c["arrowSpawner"]}
            if kind == "archer":
                shot["animationArrow"] = c["animationArrow"]
            comps.append(shot)
        elif kind == "Animator":
            c = dict(c)
            c.pop("enabled", None)
            comps.append(c)
        elif kind == "AudioSource":
            continue
        else:
            comps.append(c)
    t["components"] = comps
    children = []
    for ch in t["children"]:
        if ch.get("name") in ("dust", "spell"):
            continue
        ch = copy.deepcopy(ch)
        if ch.get("name") == "Health":
            ch.pop("active", None)
            ch["children"][0]["components"][0]["maxValue"] = values["lives"]
            ch["children"][0]["components"][0]["value"] = values["lives"]
        children.append(ch)
    t["children"] = children
    return t


def troop_templates():
    with open(os.path.join(ASSETS, "templates", "troops.json")) as f:
        single = json.load(f)["templates"]
    out = {name: versus_troop(single[src], name, unit, values) for src, name, unit, _, _, values in TROOPS}
    out["Kill label"] = obj("Kill label", rect([1, 1], [1, 1], [0, 0], [210, 19], pivot=[1, 1], raycast=False),
                            image(DARK), children=[label("", 12, (1, 0.85, 0.5, 1), bold=True)])
    return out


# ---------------------------------------------------------------- the HUD

def castle_bar(side):
    # Own castles on the left of each half, the enemy's on the right.
    left = side == "Left"
    ax = 0 if left else 1
    return obj(f"{side} castle strength", rect([ax, 1], [ax, 1], [12 if left else -12, -8], [250, 44], pivot=[ax, 1]),
               children=[
                   obj("Caption", rect([0, 1], [1, 1], [0, 0], [0, 18], pivot=[0.5, 1], raycast=False),
                       text("Your castles" if left else "Enemy castles", 14, align="left" if left else "right")),
                   obj("Bar back", rect([0, 0], [1, 0], [0, 2], [0, 20], pivot=[0.5, 0], raycast=False),
                       image([0, 0, 0, 0.6])),
                   obj(f"{side} castle strength bar", rect([0, 0], [1, 0], [0, 2], [0, 20], pivot=[0.5, 0],
                                                           raycast=False), image([1, 1, 1, 1], fillAmount=1)),
                   obj(f"{side} castle strength text", rect([0, 0], [1, 0], [0, 2], [0, 20], pivot=[0.5, 0],
                                                            raycast=False), text("", 14, bold=True)),
               ])


def player_button(name, caption, amin, amax, pos, size, op, color=BUTTON, **k):
    return button(name, caption, amin, amax, pos, size, [binding(PLAYER, "CharacterManagerMultiplayer", op)],
                  color=color, **k)


def warning(name, caption, y):
    return obj(name, rect([0.5, 0.5], [0.5, 0.5], [0, y], [400, 44], raycast=False), image([0.5, 0, 0, 0.85]),
               children=[label(caption, 19, (1, 0.9, 0.8, 1), bold=True)])


def result_panel():
    # Each player's result in their own half, hung under the top bar and the
    # gear so that both stay in view: the title and the lines at the top,
    # the battle's graphs from that player's side in the middle, the buttons
    # and "Watch replay" along the bottom.
    line = lambda name, caption, y: [
        obj(f"{name} caption", rect([0, 1], [0.5, 1], [-8, y], [0, 24], pivot=[0.5, 1], raycast=False),
            text(caption, 16, align="right")),
        obj(name, rect([0.5, 1], [1, 1], [8, y], [-16, 24], pivot=[0, 1], raycast=False),
            text("", 17, GOLD, align="left", bold=True)),
    ]
    bottom_button = lambda name, caption, x, bindings, **k: button(name, caption, [0.5, 0], [0.5, 0], [x, 12], [180, 44],
                                                                    bindings, font=18, pivot=[0.5, 0], **k)
    return obj("Battle result", rect([0.5, 1], [0.5, 1], [0, -108], [610, 604], pivot=[0.5, 1]),
               image([0, 0.45, 0.55, 0.95]), {"type": "CanvasGroup", "alpha": 0},
               children=[obj("result title", rect([0, 1], [1, 1], [0, -6], [0, 52], pivot=[0.5, 1]),
                             text("", 38, (1, 1, 1, 1), bold=True))]
               + line("duration", "Battle time", -62) + line("killed enemies", "Enemies killed", -86)
               + line("killed allies", "Own units lost", -110)
               # Dark enough under the lines for both the victory and the defeat colour.
               + [obj("Battle graphs", rect([0, 0], [1, 1], [0, -40], [-24, -204], raycast=False),
                      image([0.02, 0.03, 0.05, 0.8]), {"type": "BattleGraphs", "source": PLAYER}),
                  bottom_button("Play again", "Play again", -195,
                                [binding(PLAYER, "GameManagerMultiplayer", "backToMenu")]),
                  bottom_button("Main menu", "Main menu", 0, [binding(PLAYER, "GameManagerMultiplayer", "mainMenu")]),
                  bottom_button("Watch replay", "Watch replay", 195, [binding("HUD", "ReplayControls", "watch")],
                                color=[0.55, 0.75, 0.95, 1], active=False)])


def touch_panel():
    """The single-player touch panel, made over for one player's half."""
    with open(os.path.join(ASSETS, "templates", "mobile.json")) as f:
        panel = copy.deepcopy(json.load(f)["templates"]["Mobile"])

    def retarget(node):
        for c in node.get("components", []):
            if c["type"] == "Mobile":
                c["type"] = "MobileMultiplayer"
            for key in ("onClick", "onPress", "onRelease"):
                for b in c.get(key, []):
                    if b.get("target") == "Mobile":
                        b["target"], b["component"] = "Mobile multiplayer", "MobileMultiplayer"
        for ch in node.get("children", []):
            retarget(ch)

    retarget(panel)
    panel["name"] = "Mobile multiplayer"
    panel["only"] = "touch"
    return panel


def half_settings_button():
    # Either player may open the one settings menu: a gear under the middle of each half's top bar.
    gear = settings_button()
    gear["components"][0] = rect([0.5, 1], [0.5, 1], [0, -64], [40, 40], pivot=[0.5, 1])
    return gear


def hud():
    troop_bar = obj("Character panel", rect([0.5, 0], [0.5, 0], [0, 6], [600, 82], pivot=[0.5, 0]), image(PANEL),
                    children=[obj("Character buttons", rect([0, 0], [1, 1], [0, 0], [0, 0], raycast=False),
                                  {"type": "HorizontalLayout", "spacing": 6, "padding": [6, 6]},
                                  scale=[0.78, 0.78, 1])])
    children = [
        obj("Top bar", rect([0, 1], [1, 1], [0, 0], [0, 58], pivot=[0.5, 1], raycast=False), image(PANEL)),
        castle_bar("Left"),
        castle_bar("Right"),
        obj("Gold", rect([0, 1], [0, 1], [12, -64], [200, 30], pivot=[0, 1], raycast=False),
            image([0.25, 0.2, 0.05, 0.9]),
            children=[obj("Gold bar", rect([0, 0], [1, 1], [0, 0], [0, 0], raycast=False),
                          image([0.85, 0.65, 0.1, 0.85], fillAmount=0, fillMethod="horizontal")),
                      obj("Gold caption", rect([0, 0], [0.45, 1], [0, 0], [0, 0], raycast=False),
                          text("Gold", 15, (1, 1, 1, 1), align="right")),
                      obj("Gold text", rect([0.5, 0], [1, 1], [0, 0], [0, 0], raycast=False),
                          text("0", 20, (1, 1, 1, 1), align="left", bold=True))]),
        # Below the replay bar, which crosses the divider under the top bar.
        obj("Kills list", rect([1, 1], [1, 1], [-8, -154], [210, 110], pivot=[1, 1], raycast=False)),
        troop_bar,
        obj("Character selection button", rect([0, 0], [0, 0], [20, 94], [130, 36], pivot=[0, 0]), image([1, 1, 1, 1]),
            {"type": "Button"}, children=[label("Select units", 14, (0.1, 0.1, 0.12, 1), bold=True)]),
        obj("Bomb button", rect([1, 0], [1, 0], [-20, 94], [110, 36], pivot=[1, 0]), image([0.95, 0.6, 0.2, 1]),
            {"type": "Button"},
            children=[label("Bomb", 15, (0.1, 0.1, 0.12, 1), bold=True),
                      obj("Loading bar", rect([0, 0], [1, 0], [0, 0], [0, 6], pivot=[0.5, 0], raycast=False),
                          image([1, 0, 0, 1], fillAmount=0))]),
        warning("gold warning", "Not enough gold!", 110),
        warning("Unit deploy warning 1", "Deploy on the right of the middle strip", 60),
        warning("Unit deploy warning 2", "Deploy on the left of the middle strip", 60),
        result_panel(),
        touch_panel(),
        half_settings_button(),
    ]
    return obj("HUD", {"type": "Canvas", "referenceHeight": 720}, {"type": "ReplayControls", "watchButtons": ["Watch replay"]},
               children=children)


def player_template():
    # Laid out for the player standing at x > 0 and looking toward -x; the
    # other player object is turned half round, so it mirrors this.
    manager = {"type": "CharacterManagerMultiplayer",
               "rectangleStyle": {"background": [0.3, 0.8, 1, 0.15], "border": [0.3, 0.8, 1, 0.9], "borderWidth": 2},
               "newUnitEffect": "New unit effect", "cursorTexture": "cursor", "cursorTexture1": "cursor_select",
               "highlightSelectedButton": True, "buttonHighlight": [1, 0.85, 0.2, 1], "button": "Troop button",
               "bombLoadingSpeed": 0.04, "BombRange": 14, "bombExplosion": "Bomb explosion", "killLabel": "Kill label",
               "ownHalfOnly": True, "maxGold": 1500, "addGoldTime": 1, "addGold": 15, "gold": 600,
               "troops": [{"deployableTroops": name, "troopCosts": cost, "buttonImage": icon}
                          for _, name, _, cost, icon, _ in TROOPS]}
    camera = obj("Camera", {"type": "Camera", "fieldOfView": 55, "farClip": 600},
                 {"type": "CamController", "multiplayer": True},
                 tag="MainCamera", active=False, position=[30, 30, 0], rotation=[34, 270, 0],
                 children=[hud(),
                           {"template": "target", "name": "target"},
                           {"template": "Bomb range", "name": "Bomb range"}])
    castles = [{"name": str(i + 1), "template": "Versus castle", "position": [10, 0, z], "rotation": [0, 270, 0]}
               for i, z in enumerate([-12, 12])]
    # The battle's series from this player's side; the scene sets the tags.
    return obj(PLAYER, {"type": "GameManagerMultiplayer", "fadespeed": 1.5, "cam": "Camera"}, manager,
               {"type": "BattleSeries"},
               children=[camera] + castles)


def castle_template():
    return obj("Versus castle",
               {"type": "Castle", "lives": CASTLE_LIVES / 2, "size": 5.5, "fracture": "Player castle broken"},
               {"type": "MeshRenderer", "mesh": "castle", "color": [0.62, 0.6, 0.56, 1]},
               {"type": "BoxCollider", "size": [9, 10, 9], "center": [0, 5.0, 0]},
               {"type": "NavObstacle", "size": [9, 10, 9], "center": [0, 5.0, 0]})


# ---------------------------------------------------------------- the field

def flag(i, x, z):
    # The cloth is the flag's own mesh: the match manager colours it by side.
    return obj(f"Flag {i}", {"type": "MeshRenderer", "mesh": "cube", "size": [0.1, 1.4, 2.2], "offset": [0, 4.6, 1.1],
                             "color": [0.9, 0.9, 0.9, 1]},
               tag="Flag", position=[x, 0, z],
               children=[obj("Pole", {"type": "MeshRenderer", "mesh": "cylinder", "size": [0.18, 2.7, 0.18],
                                      "offset": [0, 2.7, 0], "color": [0.35, 0.25, 0.15, 1]})])


def field():
    trees = [obj(f"Tree {i}", {"type": "MeshRenderer", "mesh": "tree", "color": [0.2, 0.45, 0.18, 1],
                               "size": [1.6, 1.6, 1.6]}, position=[sx * x, 0, z], rotation=[0, i * 37 % 360, 0])
             for i, (sx, (x, z)) in enumerate((s, p) for p in [(20, 34), (45, -34), (8, -36), (62, 30)] for s in (1, -1))]
    rocks = [obj(f"Rock {i}", {"type": "MeshRenderer", "mesh": "rock", "color": [0.5, 0.5, 0.52, 1], "size": [2, 1.2, 1.6]},
                 {"type": "BoxCollider", "size": [2, 1.2, 1.6], "center": [0, 0.6, 0]},
                 {"type": "NavObstacle", "size": [2, 1.2, 1.6], "center": [0, 0.6, 0]},
                 position=[s * x, 0, s * z], rotation=[0, r, 0])
             for i, (s, (x, z, r)) in enumerate((s, p) for p in [(16, 6, 30), (24, -18, 100)] for s in (1, -1))]
    flags = [flag(i, sx * 30, z) for i, (sx, z) in enumerate((s, z) for z in (-22, 22) for s in (-1, 1))]
    return [
        obj("Sun", {"type": "Light", "lightType": "directional", "intensity": 1.15, "color": [1, 0.96, 0.88, 1],
                    "shadows": True}, rotation=[55, 0, 0]),
        # Sized so that the navigation mesh's cells and tiles (0.3 and 38.4
        # wide) are laid the same way on both sides of the middle.
        obj("Battle ground", {"type": "GroundCollider", "size": [153.6, 76.8], "cells": 64},
            {"type": "MeshRenderer", "mesh": "ground", "color": [0.36, 0.58, 0.28, 1], "castShadows": False},
            tag="Battle ground"),
        obj("Neutral strip", {"type": "MeshRenderer", "mesh": "cube", "size": [4, 0.04, 76.8],
                              "color": [0.72, 0.64, 0.42, 1], "castShadows": False}, position=[0, 0.02, 0]),
    ] + flags + trees + rocks


def divider():
    # The seam between the two halves of the screen, and over it the one
    # replay bar of a watched two-player battle.
    return obj("Split screen", {"type": "Canvas", "referenceHeight": 720, "sortOrder": 5},
               {"type": "ReplayControls", "bar": "Replay controls", "status": "Replay status",
                "speedButtons": ["Replay pause", "Replay 1x", "Replay 2x", "Replay 4x"]}, children=[
        obj("Divider", rect([0.5, 0], [0.5, 1], [0, 0], [4, 0], raycast=False), image([0.06, 0.07, 0.1, 1])),
        replay_bar("Split screen")])


def connection_screen():
    return obj("Connection canvas", {"type": "Canvas", "referenceHeight": 720, "sortOrder": 10}, children=[
        obj("Connection", rect([0, 0], [1, 1], [0, 0], [0, 0]), image([0.05, 0.06, 0.09, 1]),
            {"type": "CanvasGroup", "alpha": 1},
            children=[obj("Connection title", rect([0.5, 0.5], [0.5, 0.5], [0, 30], [900, 70], raycast=False),
                          text("Two players", 46, GOLD, bold=True)),
                      obj("Connection text", rect([0.5, 0.5], [0.5, 0.5], [0, -30], [900, 40], raycast=False),
                          text("Red plays on the left half, blue on the right. Get ready!", 20))])])


def scene():
    # Both player objects start hidden; LocalPlayers brings them in, the one
    # at x < 0 first (player 1).
    def side(own, foe):
        return {"BattleSeries": {"playerUnitTag": f"Player {own} unit", "enemyUnitTag": f"Player {foe} unit",
                                 "playerCastleTag": f"Player {own} castle", "enemyCastleTag": f"Player {foe} castle"}}
    players = [
        {"template": "Versus player", "position": [-PLAYER_X, 0, 0], "rotation": [0, 180, 0], "active": False,
         "override": side(1, 2)},
        {"template": "Versus player", "position": [PLAYER_X, 0, 0], "active": False, "override": side(2, 1)},
    ]
    return {"name": "Two players",
            # The settings menu loads the camera settings from the stored preferences.
            "objects": field() + players + [obj("Players", {"type": "LocalPlayers"}), divider(), connection_screen(),
                                            {"template": "Settings menu",
                                             "override": {"Settings": {"multiplayer": True}}}]}


def main():
    templates = os.path.join(ASSETS, "templates")
    with open(os.path.join(templates, "versus_troops.json"), "w") as f:
        json.dump({"templates": troop_templates()}, f, indent=1)
        f.write("\n")
    with open(os.path.join(templates, "versus_player.json"), "w") as f:
        json.dump({"templates": {"Versus player": player_template(), "Versus castle": castle_template()}}, f,
                  indent=1)
        f.write("\n")
    with open(os.path.join(ASSETS, "scenes", "two_players.json"), "w") as f:
        json.dump(scene(), f, indent=1)
        f.write("\n")


if __name__ == "__main__":
    main()

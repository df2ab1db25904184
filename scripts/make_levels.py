#!/usr/bin/env python3
"""Writes assets/scenes/level_01.json to level_20.json and the scene list:
the battlefields and HUD of the twenty levels.

The scene files are the data the game loads; this script is how they are
laid out and tuned. Run it again after changing it."""
import json
import os
import random

BLUE = [0.2, 0.4, 0.9, 1]
RED = [0.85, 0.2, 0.15, 1]
PANEL = [0.08, 0.1, 0.14, 0.82]
BUTTON = [0.93, 0.9, 0.82, 1]
GOLD = [1, 0.84, 0.25, 1]


# Per level: title, mission text, and how the enemy grows stronger.
TITLES = ["the first field", "archers on the ridge", "the stone meadow", "spears at the ford", "the long road",
          "the war band", "three gates", "the grey hills", "the coven", "the mill race", "iron and powder",
          "the wide valley", "raiders at dusk", "the old keep", "the twin towers", "the last bridge",
          "the burning plain", "the king's wall", "the dark wood", "the final siege"]


class Level:
    def __init__(self, n):
        self.n = n
        self.title = f"Level {n}: {TITLES[n - 1]}"
        rng = random.Random(1000 + n)
        self.rng = rng
        self.castle_lives = 1200 + 130 * (n - 1)
        self.gate_lives = 500 + 40 * (n - 1)
        self.start_gold = 800 + 70 * (n - 1)
        enemies = ["Enemy soldier", "Enemy soldier", "Enemy squad", "Enemy archer"]
        if n >= 2: enemies.append("Enemy archer line")
        if n >= 4: enemies.append("Enemy spear line")
        if n >= 6: enemies.append("Enemy war band")
        if n >= 9: enemies.append("Enemy coven")
        if n >= 11: enemies.append("Enemy gunner")
        if n >= 14: enemies = [e for e in enemies if e != "Enemy soldier"] + ["Enemy war band"]
        self.enemies = enemies
        self.ene_count = 5 + 2 * (n - 1)
        self.spawn_wait = max(2.5, 6 - 0.2 * (n - 1))
        self.random_spawns = n >= 5
        self.spawns = [[-8, 0, 20], [9, 0, 20]] + ([[0, 0, 26]] if n >= 8 else []) + ([[-22, 0, 28]] if n >= 15 else [])
        self.gates = [[-12, 0, 24]] + ([[12, 0, 24]] if n >= 7 else [])
        if n == 1:
            self.rocks = [([-14, 0, 2], 20), ([17, 0, -5], 70), ([5, 0, 10], 140)]
        else:
            self.rocks = [([rng.randint(-30, 30), 0, rng.randint(-12, 14)], rng.randint(0, 179))
                          for _ in range(3 + n // 3)]
        self.mission = ("The enemy holds the castle across the river meadow.\n"
                        "Place your troops near your castle, press PLAY,\n"
                        "and break the enemy castle before yours falls.\n"
                        "Enemy squads will march out to meet you.") if n == 1 else (
            f"{len(self.gates)} gate(s) guard the enemy castle ({self.castle_lives} strength).\n"
            f"{self.ene_count} enemy waves will march on your castle.\n"
            f"You start with {self.start_gold} gold: place your army, press PLAY,\n"
            "and break every enemy castle before yours falls.")
        self.relief_seed = 7 if n == 1 else 7 + n
        self.ground = [0.36, 0.58, 0.28, 1] if n < 17 else [0.42, 0.52, 0.26, 1]


LEVEL = Level(1)


def rect(amin, amax, pos, size, pivot=None, raycast=None):
    r = {"type": "UiRect", "anchorMin": amin, "anchorMax": amax, "anchoredPosition": pos, "sizeDelta": size}
    r["pivot"] = pivot if pivot else [(amin[0] + amax[0]) / 2, (amin[1] + amax[1]) / 2]
    if raycast is not None:
        r["raycastTarget"] = raycast
    return r


def obj(name, *components, children=None, active=True, **extra):
    o = {"name": name, "components": list(components)}
    if children:
        o["children"] = children
    if not active:
        o["active"] = False
    o.update(extra)
    return o


def text(s, size=16, color=(1, 1, 1, 1), align="center", valign="middle", bold=False):
    t = {"type": "Text", "text": s, "fontSize": size, "color": list(color), "align": align, "verticalAlign": valign}
    if bold:
        t["bold"] = True
    return t


def image(color, **k):
    d = {"type": "Image", "color": list(color)}
    d.update(k)
    return d


def label(s, size=16, color=(1, 1, 1, 1), **k):
    return obj("Text", rect([0, 0], [1, 1], [0, 0], [0, 0], raycast=False), text(s, size, color, **k))


def binding(target, component, op, arg=None):
    b = {"target": target, "component": component, "op": op}
    if isinstance(arg, bool):
        b.update(argType="bool", bool=arg)
    elif isinstance(arg, int):
        b.update(argType="int", int=arg)
    return b


def button(name, caption, amin, amax, pos, size, on_click, color=BUTTON, text_color=(0.1, 0.1, 0.12, 1),
           font=16, active=True, children=(), pivot=None):
    return obj(name, rect(amin, amax, pos, size, pivot=pivot), image(color),
               {"type": "Button", "onClick": on_click},
               children=[label(caption, font, text_color, bold=True)] + list(children), active=active)


def manager_button(name, caption, op, amin, amax, pos, size, **k):
    return button(name, caption, amin, amax, pos, size, [binding("Manager", "Manager", op)], **k)


def panel(name, title, body, buttons, active=True, size=(520, 300), extra=None):
    children = [
        obj("Title", rect([0, 1], [1, 1], [0, -40], [0, 50]), text(title, 34, GOLD, bold=True)),
        obj("Body", rect([0, 0], [1, 1], [0, 10], [-40, -130]), text(body, 17, align="center")),
    ] + buttons + (extra or [])
    return obj(name, rect([0.5, 0.5], [0.5, 0.5], [0, 0], list(size)), image(PANEL), children=children,
               active=active)


def castle_bar(side, name_prefix, color, anchor_x):
    # A labelled strength bar: the group is what the HUD toggle hides.
    pivot_x = anchor_x
    x = 16 if anchor_x == 0 else -16
    return obj(f"{side} castle health", rect([anchor_x, 1], [anchor_x, 1], [x, -8], [300, 44], pivot=[pivot_x, 1]),
               children=[
                   obj("Caption", rect([0, 1], [1, 1], [0, 0], [0, 18], pivot=[0.5, 1], raycast=False),
                       text("Your castle" if side == "Player" else "Enemy castle", 14,
                            align="left" if anchor_x == 0 else "right")),
                   obj("Bar back", rect([0, 0], [1, 0], [0, 2], [0, 20], pivot=[0.5, 0], raycast=False),
                       image([0, 0, 0, 0.6])),
                   obj(f"{name_prefix} castle strength bar", rect([0, 0], [1, 0], [0, 2], [0, 20], pivot=[0.5, 0],
                                                                   raycast=False),
                       image(color, fillAmount=1)),
                   obj(f"{name_prefix} castle strength text",
                       rect([0, 0], [1, 0], [0, 2], [0, 20], pivot=[0.5, 0], raycast=False),
                       text("", 14, bold=True)),
               ])


def hud():
    troop_panel = obj("Character panel", rect([0, 0], [0, 0], [8, 8], [680, 100], pivot=[0, 0]), image(PANEL),
                      children=[obj("Character buttons", rect([0, 0], [1, 1], [0, 0], [0, 0], raycast=False),
                                    {"type": "HorizontalLayout", "spacing": 8, "padding": [8, 8]})])
    left = [0, 0]
    game_panel_children = [
        obj("Top bar", rect([0, 1], [1, 1], [0, 0], [0, 60], pivot=[0.5, 1]), image(PANEL)),
        castle_bar("Player", "Player", BLUE, 0),
        castle_bar("Enemy", "Enemy", RED, 1),
        obj("Gold background", rect([0.5, 1], [0.5, 1], [0, -6], [200, 48], pivot=[0.5, 1]), image([0.25, 0.2, 0.05, 0.9])),
        obj("Gold view", rect([0.5, 1], [0.5, 1], [0, -6], [200, 48], pivot=[0.5, 1], raycast=False),
            children=[obj("Gold caption", rect([0, 0], [0.45, 1], [0, 0], [0, 0], raycast=False),
                          text("Gold", 16, GOLD, align="right")),
                      obj("gold text", rect([0.5, 0], [1, 1], [0, 0], [0, 0], raycast=False),
                          text("0", 24, GOLD, align="left", bold=True))]),
        obj("added gold text", rect([0.5, 1], [0.5, 1], [130, -20], [90, 24], raycast=False),
            text("+", 16, GOLD)),
        obj("Amount of units label", rect([0.5, 1], [0.5, 1], [0, -70], [640, 22], raycast=False),
            children=[label("", 15)]),
        troop_panel,
        obj("Show/hide units holder", rect([0, 0], [0, 0], [692, 76], [32, 32], pivot=[0, 0]),
            children=[manager_button("Show/hide units", "-", "showHideUnits", [0, 0], [1, 1], [0, 0], [0, 0],
                                     font=20)]),
        manager_button("Play", "PLAY", "Play", [1, 0], [1, 0], [-280, 110], [150, 56], color=[0.3, 0.75, 0.3, 1],
                       font=24),
        manager_button("Reset button", "Reset", "Reset", [1, 0], [1, 0], [-280, 46], [150, 40], font=18),
        obj("Deploy box", rect([0.5, 0], [0.5, 0], [0, 170], [560, 40], raycast=False), image([0, 0, 0, 0.45]),
            children=[label("Choose a troop below, click the field to place it, then press PLAY", 15)]),
        manager_button("Pause button", "II", "Pause", [0, 1], [0, 1], [16, -124], [48, 48], pivot=[0, 1], font=20),
        manager_button("Surrender", "Surrender", "surrender", [0, 1], [0, 1], [16, -180], [120, 36], pivot=[0, 1],
                       color=[0.8, 0.35, 0.3, 1], active=False),
        button("Settings button", "?", [0, 1], [0, 1], [72, -124], [48, 48],
               [binding("Manager", "Manager", "Info")], font=22, pivot=[0, 1]),
        obj("Character selection button", rect([0, 0], [0, 0], [8, 116], [150, 40], pivot=[0, 0]), image([1, 1, 1, 1]),
            {"type": "Button", "onClick": [binding("Manager", "CharacterManager", "selectCharacters")]},
            children=[label("Select units", 15, (0.1, 0.1, 0.12, 1), bold=True)], active=False),
        obj("Bomb button", rect([0, 0], [0, 0], [166, 116], [110, 40], pivot=[0, 0]), image([0.95, 0.6, 0.2, 1]),
            {"type": "Button", "onClick": [binding("Manager", "CharacterManager", "placeBomb")]},
            children=[label("Bomb", 16, (0.1, 0.1, 0.12, 1), bold=True),
                      obj("Loading bar", rect([0, 0], [1, 0], [0, 0], [0, 6], pivot=[0.5, 0], raycast=False),
                          image([1, 0, 0, 1], fillAmount=0))]),
        obj("gold warning", rect([0.5, 0.5], [0.5, 0.5], [0, 120], [360, 44], raycast=False), image([0.5, 0, 0, 0.8]),
            children=[label("Not enough gold!", 22, (1, 0.9, 0.8, 1), bold=True)]),
        settings_button(),
        obj("Show/hide minimap", rect([1, 0], [1, 0], [-8, 232], [32, 28], pivot=[1, 0]), image(BUTTON),
            {"type": "Button", "onClick": [binding("Manager", "Manager", "showHideMinimap")]},
            children=[label("-", 20, (0.1, 0.1, 0.12, 1), bold=True)]),
    ]
    result_buttons = lambda *names: [manager_button(n, c, op, [0.5, 0], [0.5, 0], [x, 40], [140, 44])
                                     for (n, c, op, x) in names]
    children = [
        obj("Start panel", rect([0, 0], [1, 1], [0, 0], [0, 0]), image([0, 0, 0, 1]),
            children=[obj("Start title", rect([0.5, 0.5], [0.5, 0.5], [0, 0], [600, 80]),
                          text(f"Level {LEVEL.n}", 48, GOLD, bold=True))]),
        obj("Game panel", rect([0, 0], [1, 1], [0, 0], [0, 0], raycast=False), children=game_panel_children),
        panel("Mission", LEVEL.title, LEVEL.mission,
              [button("Mission OK", "To battle", [0.5, 0], [0.5, 0], [0, 40], [180, 44],
                      [binding("Mission", "HidePanel", "hide")])]),
        panel("Pause panel", "Paused", "", result_buttons(("Resume button", "Resume", "Resume", -160),
                                                         ("Pause restart button", "Restart", "Restart", 0),
                                                         ("Pause menu button", "Main menu", "Mainmenu", 160)),
              active=False, size=(540, 220)),
        panel("Victory panel", "Victory!", "The enemy castle has fallen.",
              result_buttons(("Next button", "Next level", "Next", -160),
                             ("Victory restart button", "Play again", "Restart", 0),
                             ("Victory menu button", "Main menu", "Mainmenu", 160))),
        panel("Game over panel", "Defeat", "Your castle has fallen.",
              result_buttons(("Defeat restart button", "Try again", "Restart", -80),
                             ("Defeat menu button", "Main menu", "Mainmenu", 80))),
        obj("Tutorial", rect([0.5, 0.5], [0.5, 0.5], [0, 0], [620, 360]), image(PANEL),
            children=[
                obj("Title", rect([0, 1], [1, 1], [0, -36], [0, 44]), text("How to play", 30, GOLD, bold=True)),
                obj("Body", rect([0, 0], [1, 1], [0, 10], [-40, -120]),
                    text("Pick a troop type on the bottom bar and click the field to place it.\n"
                         "Press PLAY: your troops fight on their own.\n"
                         "Space: selection mode. Drag a box over your units, right-click to send them.\n"
                         "X: clear the selection.  Bomb: aim with the mouse, click to drop.\n"
                         "Camera: W A S D to move, middle mouse to turn, wheel to zoom.", 15)),
                button("Tutorial close", "Got it", [0.5, 0], [0.5, 0], [0, 36], [160, 44],
                       [binding("Manager", "Manager", "InfoQuit")]),
            ], scale=[0, 0, 1]),
    ]
    children[2]["components"].append({"type": "HidePanel"})
    return obj("HUD", {"type": "Canvas", "referenceHeight": 720}, children=children)


def settings_button():
    # Opens the settings menu of the "Settings menu" template (a gear, next to "?").
    return obj("Settings", rect([0, 1], [0, 1], [128, -124], [48, 48], pivot=[0, 1]),
               image(BUTTON, sprite="settings icon"),
               {"type": "Button", "onClick": [binding("Settings menu", "Settings", "openSettingsMenu")]})


def touch_stand_ins():
    # The manager switches the images of the touch direction buttons; on the
    # desktop they are plain, undrawn objects so that its steps go through.
    names = ["Up button", "Down button", "Left button", "Right button", "Deploy units button"]
    return obj("Touch buttons", children=[obj(n, image([1, 1, 1, 1])) for n in names], only="desktop")


def manager():
    troops = [("Knight soldier", 50, "soldier icon"), ("Knight spearman", 90, "spear icon"),
              ("Knight archer", 70, "archer icon"), ("Knight gunner", 120, "gunner icon"),
              ("Knight wizard", 160, "wizard icon")]
    return obj("Manager",
               {"type": "CharacterManager", "startGold": LEVEL.start_gold,
                "troops": [{"deployableTroops": t, "troopCosts": c, "buttonImage": i} for t, c, i in troops],
                "button": "Troop button", "highlightSelectedButton": True, "buttonHighlight": [1, 0.85, 0.2, 1],
                "newUnitEffect": "New unit effect", "spawnSound": "place", "cursorTexture": "cursor",
                "cursorTexture1": "cursor_select", "rectangleStyle": {
                    "background": [0.3, 0.8, 1, 0.15], "border": [0.3, 0.8, 1, 0.9], "borderWidth": 2},
                "bombLoadingSpeed": 0.05, "BombRange": 16, "bombExplosion": "Bomb explosion"},
               {"type": "Manager", "fadespeed": 2, "Minimap": "Minimap camera", "showMinimap": True,
                "minimap": {"background": [0, 0, 0, 0], "border": [0.95, 0.85, 0.5, 1], "borderWidth": 3},
                "boxes": ["Deploy box"], "winingSound": "victory", "losingSound": "defeat",
                "leftButton": "Left button", "rightButton": "Right button", "upButton": "Up button",
                "downButton": "Down button", "deployUnitButton": "Deploy units button",
                "charSelectButton": "Character selection button", "SettButton": "Settings button",
                "surrenderButton": "Surrender", "showHideUnitButton": "Show/hide units holder",
                "pauseButton": "Pause button", "playerCastleHealth": "Player castle health",
                "enemyCastleHealth": "Enemy castle health", "topBar": "Top bar", "goldView": "Gold view",
                "goldBg": "Gold background", "ResetButton": "Reset button", "playButton": "Play",
                "box": "Deploy box", "pausePanel": "Pause panel", "tutorial": "Tutorial"},
               {"type": "EnemySpawner", "enabled": False,
                "enemies": LEVEL.enemies, "startWait": 6, "spawnWait": LEVEL.spawn_wait, "waveWait": 4,
                "randomSpawnPositions": LEVEL.random_spawns, "eneCount": LEVEL.ene_count},
               {"type": "AudioSource"})


def world():
    trees = []
    for i, (x, z) in enumerate([(-50, -20), (-46, 8), (-52, 30), (50, -10), (47, 22), (53, -38), (-44, -44),
                                (44, 44), (-30, 52), (30, -52), (-55, 50), (56, 5)]):
        trees.append(obj(f"Tree {i}", {"type": "MeshRenderer", "mesh": "tree", "color": [0.2, 0.45, 0.18, 1],
                                       "size": [1.6, 1.6, 1.6]}, position=[x, 0, z], rotation=[0, i * 37 % 360, 0]))
    rocks = [obj(f"Rock {i}", {"type": "MeshRenderer", "mesh": "rock", "color": [0.5, 0.5, 0.52, 1],
                               "size": [2, 1.2, 1.6]},
                 {"type": "BoxCollider", "size": [2, 1.2, 1.6], "center": [0, 0.6, 0]},
                 {"type": "NavObstacle", "size": [2, 1.2, 1.6], "center": [0, 0.6, 0]},
                 position=p, rotation=[0, r, 0])
             for i, (p, r) in enumerate(LEVEL.rocks)]
    return [
        obj("Main Camera", {"type": "Camera", "fieldOfView": 55, "farClip": 600},
            {"type": "CamController"},
            {"type": "AudioSource"},
            tag="MainCamera", position=[0, 40, -50], rotation=[50, 0, 0]),
        obj("Minimap camera", {"type": "Camera", "orthographic": True, "orthographicSize": 42,
                               "viewportPosition": [0.795, 0], "viewportSize": [0.205, 0.31], "depth": 1,
                               "background": [0.1, 0.15, 0.1, 1]},
            position=[0, 150, 0], rotation=[90, 0, 0]),
        obj("Sun", {"type": "Light", "lightType": "directional", "intensity": 1.15, "color": [1, 0.96, 0.88, 1],
             "shadows": True},
            rotation=[50, -35, 0]),
        obj("Battle ground", {"type": "GroundCollider", "size": [130, 130], "cells": 64, "relief": 0.8,
                              "reliefSeed": LEVEL.relief_seed},
            {"type": "MeshRenderer", "mesh": "ground", "color": LEVEL.ground, "castShadows": False},
            tag="Battle ground"),
        {"name": "Player castle", "template": "Player castle", "position": [0, 0, -40]},
        {"name": "Enemy castle", "template": "Enemy castle", "position": [0, 0, 34], "rotation": [0, 180, 0],
         "override": {"Castle": {"lives": LEVEL.castle_lives}}},
    ] + [
        # The first gate is named "Castle gate": its ruin always lies turned 90 degrees.
        {"name": "Castle gate" if i == 0 else f"Castle gate {i + 1}", "template": "Enemy castle gate", "position": g,
         "rotation": [0, 180, 0], "override": {"Castle": {"lives": LEVEL.gate_lives}}}
        for i, g in enumerate(LEVEL.gates)
    ] + [
        obj(f"Spawn {i + 1}", tag="Enemy spawn position", position=p) for i, p in enumerate(LEVEL.spawns)
    ] + [
        {"template": "target", "name": "target"},
        {"template": "Bomb range", "name": "Bomb range", "position": [0, 75, 0]},
    ] + trees + rocks


OTHER_SCENES = {0: "main_menu.json", 1: "two_players.json", 2: "level_selection.json", 23: "campaign_complete.json"}


def main():
    global LEVEL
    here = os.path.dirname(os.path.abspath(__file__))
    scenes = os.path.join(here, "..", "assets", "scenes")
    listing = {}
    for n in range(1, 21):
        LEVEL = Level(n)
        scene = {"name": f"Level {n}",
                 "objects": world() + [manager(), hud(), touch_stand_ins(), {"template": "Mobile", "only": "touch"},
                             {"template": "Settings menu"}]}
        name = f"level_{n:02d}.json"
        with open(os.path.join(scenes, name), "w") as f:
            json.dump(scene, f, indent=1)
            f.write("\n")
        listing[str(n + 2)] = name  # levels 1 to 20 are build indexes 3 to 22
    # Scenes of other generators (scripts/make_menus.py and the two-player
    # battle), listed when their files exist.
    for index, name in OTHER_SCENES.items():
        if os.path.exists(os.path.join(scenes, name)):
            listing[str(index)] = name
    listing = dict(sorted(listing.items(), key=lambda kv: int(kv[0])))
    with open(os.path.join(scenes, "scenes.json"), "w") as f:
        json.dump({"scenes": listing}, f, indent=1)
        f.write("\n")


if __name__ == "__main__":
    main()

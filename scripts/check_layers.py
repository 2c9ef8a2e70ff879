#!/usr/bin/python3
"""Checks that every #include keeps to the layers of the source tree.

The application's folders form a stack: each includes only the folders below
it (LAYERS, bottom first; folders of one layer may include each other:
the dialog kit of ui/ stands lowest, then the views, the tables, the
connection popover and the report side by side, then the main scene that
holds them, and the menus above it), and the
files directly in app/ sit on top. The engine never includes the
application, and its folders form a stack of their own (ENGINE_LAYERS): a
folder includes only the folders below it, the folders sharing the top
layer include none of each other, and the includes that go up today are
listed one by one with their reason (ENGINE_EXCEPTIONS), so that a new one
fails. The shims include neither the engine nor the application; the
application reaches no shim but nrutil. Each broken rule is printed as
"file:line: includes "header" ..." and the exit status is 1.

    check_layers.py [--root DIR] [--graph]

--graph prints the folder-level include edges instead of checking.
"""

import argparse
import re
import sys
from pathlib import Path

# The application's folders, bottom layer first.
LAYERS = [["radio"], ["records"], ["history"], ["state"], ["services"], ["protocols"],
          ["usb"], ["controller"], ["replay"], ["ui/dialogs"],
          ["ui/views", "ui/accesspoints", "ui/connection", "ui/report"], ["ui/scene"], ["ui/menus"]]
TOP = "app"
# The one shim the application may include.
APP_SHIMS = {"nrutil"}
ROOTS = ["app", "engine", "shims"]

# The engine's folders, bottom layer first; the folders of one layer stand
# side by side and include none of each other.
ENGINE_LAYERS = [["base"], ["platform"], ["console"], ["renderer"], ["2d"],
                 ["ui", "extension", "physics", "physics3d", "navmesh"], ["director"]]

# The engine's includes that go up a layer today, by reason: (file below
# engine/, header as written). Each is a known knot, not a pattern to copy; a
# new upward include is refused until it is listed here with its reason.
ENGINE_EXCEPTIONS = {
    "the configuration reads its file and the drawing device's limits": [
        ("base/Configuration.cpp", "platform/FileUtils.h"),
        ("base/Configuration.cpp", "renderer/backend/Device.h"),
        ("base/Configuration.cpp", "renderer/backend/DeviceInfo.h"),
    ],
    "events reach the nodes in the scene graph's order, camera by camera": [
        ("base/EventDispatcher.cpp", "2d/Camera.h"),
        ("base/EventDispatcher.cpp", "2d/Node.h"),
        ("base/EventDispatcher.cpp", "2d/Scene.h"),
    ],
    "a frustum is built from a camera's view and projection": [
        ("base/Frustum.cpp", "2d/Camera.h"),
    ],
    "the containers and the string and task utilities log misuse; the log "
    "also prints the console's lines, so it stays in console/": [
        ("base/Map.h", "console/Log.h"),
        ("base/Vector.h", "console/Log.h"),
        ("base/StringUtils.cpp", "console/Log.h"),
        ("base/TaskPool.cpp", "console/Log.h"),
        ("base/StencilStateManager.cpp", "console/Log.h"),
    ],
    "the stencil state is set and restored by render commands it holds": [
        ("base/StencilStateManager.cpp", "renderer/Renderer.h"),
        ("base/StencilStateManager.cpp", "renderer/backend/BuiltinShaders.h"),
        ("base/StencilStateManager.cpp", "renderer/backend/Program.h"),
        ("base/StencilStateManager.cpp", "renderer/backend/ProgramState.h"),
        ("base/StencilStateManager.h", "renderer/CustomCommand.h"),
        ("base/StencilStateManager.h", "renderer/backend/Types.h"),
    ],
    "the file helpers of the utilities read and write through the file "
    "utilities": [
        ("base/Utils.cpp", "platform/FileUtils.h"),
        ("base/Utils.cpp", "platform/ResizableBuffer.h"),
    ],
    "the platform's file, settings and window code logs its failures": [
        ("platform/FileUtilsApple.cpp", "console/Log.h"),
        ("platform/FileUtilsAsync.cpp", "console/Log.h"),
        ("platform/FileUtilsOperations.cpp", "console/Log.h"),
        ("platform/GLViewImpl.cpp", "console/Log.h"),
        ("platform/UserDefault.cpp", "console/Log.h"),
    ],
    "the window makes and presents the drawing device its surface belongs "
    "to": [
        ("platform/GLViewImpl.cpp", "renderer/backend/metal/DeviceMTL.h"),
    ],
    "the view renders the scene through its cameras": [
        ("platform/GLView.cpp", "2d/Camera.h"),
        ("platform/GLView.cpp", "2d/Scene.h"),
        ("platform/GLView.cpp", "renderer/Renderer.h"),
    ],
    "the console's commands inspect the running scene and the texture cache": [
        ("console/ConsoleCommands.cpp", "2d/Scene.h"),
        ("console/ConsoleCommands.cpp", "renderer/TextureCache.h"),
    ],
    "commands are ordered and culled by the camera visiting the scene": [
        ("renderer/RenderCommand.cpp", "2d/Camera.h"),
        ("renderer/RendererVisibility.cpp", "2d/Camera.h"),
        ("renderer/RendererVisibility.cpp", "2d/Scene.h"),
    ],
    "a texture's nine-patch insets are read as its image loads": [
        ("renderer/TextureCache.cpp", "2d/NinePatchImageParser.h"),
    ],
    "a scene owns its physics worlds and navigation mesh; Scene.h only "
    "declares them, so no third-party header reaches its includers": [
        ("2d/Scene.cpp", "physics/PhysicsWorld.h"),
        ("2d/Scene.cpp", "navmesh/NavMesh.h"),
        ("2d/Scene.cpp", "physics3d/Physics3DWorld.h"),
    ],
}
ENGINE_ALLOWED = {pair for pairs in ENGINE_EXCEPTIONS.values() for pair in pairs}
# Where an include is looked up after the including file's own folder: the
# tree's own include paths in the build's order, then the trees it must not
# reach, so that such an include is still found and reported.
SEARCH = {"app": ["app", "engine", "shims"], "engine": ["engine", "shims", "app"],
          "shims": ["shims", "engine", "app"]}
SOURCE_SUFFIXES = {".h", ".hpp", ".cpp", ".c", ".mm"}

INCLUDE = re.compile(r'^\s*#\s*include\s*["<]([^">]+)[">]')


def unit(root: Path, path: Path):
    """The (tree, folder) a file belongs to: ("app", "state"), ("app", "app")
    for the files at the top of app/, ("engine", "2d"), ("shims", "appkit").
    A ui folder's own sub-folders (ui/scene/toolbar) belong to it."""
    parts = path.relative_to(root).parts
    tree = parts[0]
    if tree == "app":
        if parts[1] == "ui" and len(parts) > 3:
            return tree, f"ui/{parts[2]}"
        return tree, parts[1] if len(parts) > 2 else TOP
    return tree, parts[1] if len(parts) > 2 else ""


def resolve(root: Path, source: Path, header: str):
    tree = source.relative_to(root).parts[0]
    for base in [source.parent] + [root / r for r in SEARCH[tree]]:
        candidate = (base / header).resolve()
        if candidate.is_file() and candidate.is_relative_to(root):
            return candidate
    return None


def rank(folder: str):
    """The folder's layer, counted from the bottom; None for a folder that
    is in no layer."""
    if folder == TOP:
        return len(LAYERS)
    for index, layer in enumerate(LAYERS):
        if folder in layer:
            return index
    return None


def engine_rank(folder: str):
    for index, layer in enumerate(ENGINE_LAYERS):
        if folder in layer:
            return index
    return None


def engine_breach(folder, target_folder):
    """Why an include between two of the engine's folders breaks its layers,
    or None; the listed exceptions are checked by the caller."""
    if folder == target_folder:
        return None
    for name in (folder, target_folder):
        if engine_rank(name) is None:
            return f"engine/{name}/ is not in the engine's layer table" if name else \
                "a file directly in engine/ is in no layer"
    if engine_rank(target_folder) > engine_rank(folder):
        return f"engine/{target_folder}/ is above engine/{folder}/"
    if engine_rank(target_folder) == engine_rank(folder):
        return f"engine/{target_folder}/ and engine/{folder}/ stand side by side"
    return None


def breach(source_unit, target_unit):
    """Why an include from one unit into another breaks the layers, or None."""
    (tree, folder), (target_tree, target_folder) = source_unit, target_unit
    if tree == "app":
        if rank(folder) is None:
            return f"app/{folder}/ is not in the layer table"
        if target_tree == "shims" and target_folder not in APP_SHIMS:
            return f"the application reaches shims/{target_folder}, and only through the engine"
        if target_tree == "app":
            if rank(target_folder) is None:
                return f"app/{target_folder}/ is not in the layer table"
            if rank(target_folder) > rank(folder):
                where = "app/" if target_folder == TOP else f"app/{target_folder}/"
                return f"{where} is above app/{folder}/"
        return None
    if tree == "engine" and target_tree == "app":
        return "the engine includes the application"
    if tree == "engine" and target_tree == "engine":
        return engine_breach(folder, target_folder)
    if tree == "shims" and target_tree in ("engine", "app"):
        return f"a shim includes the {'engine' if target_tree == 'engine' else 'application'}"
    return None


def sources(root: Path):
    for tree in ROOTS:
        for path in sorted((root / tree).rglob("*")):
            if path.suffix in SOURCE_SUFFIXES and path.is_file():
                yield path


def includes(root: Path):
    """Every include that resolves inside the tree: (file, line, header, target)."""
    for path in sources(root):
        for number, text in enumerate(path.read_text(errors="replace").splitlines(), 1):
            match = INCLUDE.match(text)
            if not match:
                continue
            target = resolve(root, path, match.group(1))
            if target:
                yield path, number, match.group(1), target


def label(tree_folder):
    tree, folder = tree_folder
    return f"{tree}/{folder}" if folder and folder != TOP else tree


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--root", type=Path, default=Path(__file__).resolve().parent.parent)
    parser.add_argument("--graph", action="store_true")
    args = parser.parse_args()
    root = args.root.resolve()

    edges = set()
    failures = []
    excepted = set()
    for path, number, header, target in includes(root):
        source_unit, target_unit = unit(root, path), unit(root, target)
        if source_unit != target_unit:
            edges.add((label(source_unit), label(target_unit)))
        why = breach(source_unit, target_unit)
        if why and source_unit[0] == "engine" and target_unit[0] == "engine":
            key = (path.relative_to(root / "engine").as_posix(), header)
            if key in ENGINE_ALLOWED:
                excepted.add(key)
                continue
        if why:
            failures.append(f'{path.relative_to(root)}:{number}: includes "{header}": {why}')

    if args.graph:
        for source, target in sorted(edges):
            print(f"{source} -> {target}")
        return 0
    for source, header in sorted(ENGINE_ALLOWED - excepted):
        # Only about files of this tree: a tree without them (the check's
        # own test trees) has nothing to take off.
        if not (root / "engine" / source).is_file():
            continue
        print(f'note: engine/{source} no longer includes "{header}": '
              "take it off ENGINE_EXCEPTIONS", file=sys.stderr)
    for failure in failures:
        print(failure, file=sys.stderr)
    if failures:
        print(f"layering check: {len(failures)} include(s) break the layers (see README, Layout)", file=sys.stderr)
        return 1
    print("layering check: every include keeps to its layer")
    return 0


if __name__ == "__main__":
    sys.exit(main())

#pragma once

class MainScene;

// The main scene the menus are shown over, through which they reach the
// instrument link; null while the controller shows them over another scene.
MainScene* menuMainScene();

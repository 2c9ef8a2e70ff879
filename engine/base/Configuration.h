#pragma once

#include "base/Ref.h"
#include "base/Value.h"

#include <string>

namespace kite {

class EventCustom;

// The process-wide dictionary of build facts, GPU capabilities and "kite."
// settings. The capability flags are also kept as plain booleans for the
// texture and image code; keyed values answer with the caller's default
// when absent.
class Configuration : public Ref {
public:
    static Configuration* getInstance();
    // Releases the singleton and forgets it (the director's destructor).
    static void destroyInstance();

    // Records the build facts.
    bool init();
    // Records the GPU facts from the backend device's information; called
    // each time a new view is installed. Without a device nothing changes.
    void gatherGPUInfo();

    // The stored value, or defaultValue when the key is absent. Copy it
    // before anything can change the dictionary.
    const Value& getValue(const std::string& key, const Value& defaultValue = Value()) const;
    void setValue(const std::string& key, const Value& value);
    // The whole dictionary as one described value.
    std::string getInfo() const;

    // Merges a property-list file of the form { metadata: { format: 1 },
    // data: { ... } }: keys already present win. Anything else is ignored.
    void loadConfigFile(const std::string& filename);

    // True when name occurs anywhere in the extension list.
    bool checkForExtension(const std::string& name) const;

    // Read live from the device information; 0 without a device.
    int getMaxTextureSize() const;
    int getMaxVertexAttributes() const;
    int getMaxTextureUnits() const;

    bool supportsNPOT() const { return _supportsNPOT; }
    bool supportsPVRTC() const { return _supportsPVRTC; }
    bool supportsETC1() const { return _supportsETC1; }
    bool supportsS3TC() const { return _supportsS3TC; }
    bool supportsATITC() const { return _supportsATITC; }
    bool supportsBGRA8888() const { return _supportsBGRA8888; }
    bool supportsDiscardFramebuffer() const { return _supportsDiscardFramebuffer; }
    bool supportsVertexArrayObject() const { return _supportsVertexArrayObject; }
    // Buffers can always be mapped on this platform, whatever the device says.
    bool supportsMapBuffer() const { return true; }
    bool supportsOESDepth24() const { return _supportsOESDepth24; }
    bool supportsOESPackedDepthStencil() const { return _supportsOESPackedDepthStencil; }

    int getMaxDirLightInShader() const { return _maxDirLightInShader; }
    int getMaxPointLightInShader() const { return _maxPointLightInShader; }
    int getMaxSpotLightInShader() const { return _maxSpotLightInShader; }
    int getAnimate3DQuality() const { return _animate3DQuality; }

protected:
    Configuration();
    ~Configuration() override;

private:
    bool _supportsPVRTC = false;
    bool _supportsETC1 = false;
    bool _supportsS3TC = false;
    bool _supportsATITC = false;
    bool _supportsNPOT = false;
    bool _supportsBGRA8888 = false;
    bool _supportsDiscardFramebuffer = false;
    bool _supportsVertexArrayObject = false;
    bool _supportsMapBuffer = false;
    bool _supportsOESDepth24 = false;
    bool _supportsOESPackedDepthStencil = false;
    std::string _glExtensions;
    int _maxDirLightInShader = 1;
    int _maxPointLightInShader = 1;
    int _maxSpotLightInShader = 1;
    int _animate3DQuality = 1;
    ValueMap _valueDict;
    EventCustom* _loadedEvent = nullptr;
};

} // namespace kite

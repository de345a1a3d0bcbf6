// Host SDK, core library: what a plug-in library offers the host: its class
// descriptors, the exporter class and the four entry points the host looks up.
#pragma once

#include "hostsdk/core/scene.h"
#include "hostsdk/core/window.h"

class ClassDesc {
public:
    virtual ~ClassDesc() = default;
    virtual int IsPublic() = 0;
    virtual void* Create(int loading = 0) = 0;
    virtual int BeginCreate() = 0;
    virtual int EndCreate() = 0;
    virtual const char* ClassName() = 0;
    virtual SClass_ID SuperClassID() = 0;
    virtual Class_ID ClassID() = 0;
    virtual const char* Category() = 0;
    virtual int OkToCreate() = 0;
    virtual int HasClassParams() = 0;
    virtual void EditClassParams() = 0;
    virtual void ResetClassParams() = 0;
};

class SceneExport {
public:
    virtual ~SceneExport() = default;
    virtual int ExtCount() = 0;
    virtual const char* Ext(int n) = 0;
    virtual const char* LongDesc() = 0;
    virtual const char* ShortDesc() = 0;
    virtual const char* AuthorName() = 0;
    virtual const char* CopyrightMessage() = 0;
    virtual const char* OtherMessage1() = 0;
    virtual const char* OtherMessage2() = 0;
    virtual unsigned Version() = 0;
    virtual void ShowAbout(HWND window) = 0;
    // 1 when the file was written, 0 when not.
    virtual int DoExport(const char* name, ExpInterface* ei, Interface* ip, int suppressPrompts) = 0;
};

// The entry points, looked up by these names.
extern "C" {
using LibDescriptionFn = const char* (*)();
using LibNumberClassesFn = int (*)();
using LibClassDescFn = ClassDesc* (*)(int i);
using LibVersionFn = unsigned long (*)();
}

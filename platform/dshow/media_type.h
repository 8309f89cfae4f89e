// Media types of the base classes: the AM_MEDIA_TYPE helpers (the format block is task memory) and a
// media type that owns its format block.
#pragma once

#include "platform/dshow/dshow.h"

void FreeMediaType(AM_MEDIA_TYPE& type);
HRESULT CopyMediaType(AM_MEDIA_TYPE* dest, const AM_MEDIA_TYPE* source);
AM_MEDIA_TYPE* CreateMediaType(const AM_MEDIA_TYPE* source);
void DeleteMediaType(AM_MEDIA_TYPE* type);

// A media type that owns its format block.
class T_CMediaType : public AM_MEDIA_TYPE {
  public:
    T_CMediaType();
    T_CMediaType(const AM_MEDIA_TYPE& other);
    T_CMediaType(const T_CMediaType& other);
    T_CMediaType& operator=(const AM_MEDIA_TYPE& other);
    T_CMediaType& operator=(const T_CMediaType& other);
    ~T_CMediaType();
    bool operator==(const T_CMediaType& other) const;
    bool SetFormat(const void* format, ULONG size);
    // True when every GUID that `partial` names (not null) equals this type's.
    bool MatchesPartial(const AM_MEDIA_TYPE& partial) const;
    void Clear();
};

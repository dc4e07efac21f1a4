// Pictures as the table surface draws them: premultiplied and at the pixel size a control shows
// them at. Qt's raster painter blends such a picture onto the window row by row, a plain copy
// where it is opaque. A picture it must scale or convert on the way (the cards are stretched to
// their images, the decoded GIFs with a transparent colour are not premultiplied) it samples,
// converts and blends pixel by pixel at every paint instead, for every picture under a moving
// card and at each of the card's steps. So a picture drawn a second time at a size is made ready
// for that size and blended from then on; one drawn once (most of the first paint of the table,
// in front of the deal) is drawn as it is and costs no copy.
#pragma once

#include <QImage>
#include <QSize>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>

namespace pexadu {

class ReadyPictures {
public:
    // `picture` ready to be drawn 1:1 at `size`: scaled to it when the sizes differ, with the
    // pixels drawing it stretched to a rectangle of that size gives. The picture itself when it
    // needs neither scaling nor conversion; nullptr the first time a picture is asked for at a
    // size, for an empty picture or size and for a size too large to keep (the caller then draws
    // the picture as it is). The pointer stays valid until the next call.
    const QImage* get(const QImage& picture, QSize size);

    // How many ready copies are kept (for tests).
    std::size_t kept() const { return ready_.size(); }

private:
    struct Key {
        qint64 picture;
        int width;
        int height;
        bool operator==(const Key& other) const
        {
            return picture == other.picture && width == other.width && height == other.height;
        }
    };
    struct KeyHash {
        std::size_t operator()(const Key& key) const
        {
            return std::hash<qint64>()(key.picture) ^ (static_cast<std::size_t>(key.width) << 20) ^
                   static_cast<std::size_t>(key.height);
        }
    };
    // By the picture's cache key, which changes with every change of its pixels and is never
    // given to another picture.
    std::unordered_map<Key, QImage, KeyHash> ready_;
    // Asked for once and not made ready yet.
    std::unordered_set<Key, KeyHash> askedOnce_;
    qint64 keptBytes_ = 0;
};

}  // namespace pexadu

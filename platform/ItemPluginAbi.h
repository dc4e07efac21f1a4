/* The C interface between the table client and an item plug-in, a shared library that the
 * client loads from "plugin/tools/" under its own folder.
 *
 * The library exports one function, pexadu_item_plugin_entry, which hands back a table of
 * calls. The client refuses a table whose version differs from the one it was built with.
 * Every call returns a status; only PEXADU_ITEM_OK counts as done, anything else is a failed
 * call that the client contains. No call may let a C++ exception out; the client takes a call
 * that throws anyway, whatever it throws, as failed, and contains it the same way. Every output goes into memory that the client owns, with its
 * size beside it: the plug-in writes at most `capacity` bytes and sets `length`, and the client
 * keeps nothing that a plug-in wrote past its buffer. Texts are UTF-8 without a terminating 0.
 * Inputs are the client's copies: what a plug-in does to them goes nowhere.
 *
 * The client calls on one thread, one call at a time, and never from inside another call.
 */
#ifndef PEXADU_ITEM_PLUGIN_ABI_H
#define PEXADU_ITEM_PLUGIN_ABI_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* 2: GetSendBuff's text and geometry arrive holding what the last request left in them. */
#define PEXADU_ITEM_PLUGIN_ABI_VERSION 2u
#define PEXADU_ITEM_PLUGIN_ENTRY "pexadu_item_plugin_entry"
#define PEXADU_ITEM_FRAME_SIZE 272

typedef int32_t pexadu_item_status;
#define PEXADU_ITEM_OK 0
#define PEXADU_ITEM_FAILED 1

/* A buffer the client owns: the plug-in writes data[0 .. length - 1], length <= capacity. */
typedef struct pexadu_item_buffer {
    uint8_t* data;
    uint32_t capacity;
    uint32_t length;
} pexadu_item_buffer;

/* A text the client passes in: UTF-8, `length` bytes, not terminated. */
typedef struct pexadu_item_text {
    const char* data;
    uint32_t length;
} pexadu_item_text;

/* Initdll's arguments. */
typedef struct pexadu_item_start {
    pexadu_item_text account;
    pexadu_item_text ticket; /* the lobby's login credential: never log, show or store it */
    pexadu_item_text kind;   /* "DLL" */
    uint64_t window;         /* the table window's id, 0 when it has none */
    pexadu_item_text game;   /* "fourgame" */
    int16_t tableSize;       /* 1 at full scale, 2 at the reduced scale */
    int16_t option;          /* the launch line's item option */
} pexadu_item_start;

/* GetBaoInfo's outputs: the treasure boxes' geometry in table pixels, and two GIF pictures. */
typedef struct pexadu_item_boxes {
    int32_t boxPositions[15][2]; /* left, top of each box */
    int32_t boxCentre[2];
    int32_t seatPositions[4][2]; /* left, top by relative seat */
    int32_t labelPosition[2];    /* centre x, top y */
    int16_t countUpTiming[2];    /* interval in ms, number of steps */
    int32_t boxSize[2];          /* width, height */
    int32_t prizeSize[2];
    pexadu_item_buffer boxPicture;
    pexadu_item_buffer prizePicture;
} pexadu_item_boxes;

/* SetUserinfo's arguments. */
typedef struct pexadu_item_user {
    pexadu_item_text nickname;
    pexadu_item_text account;
    uint8_t serverSeat;
    int16_t relSeat;
    int32_t hasCredit; /* 0 or 1 */
    uint8_t sex;
    pexadu_item_text title;
    pexadu_item_text faceId;
} pexadu_item_user;

/* GetSendBuff's outputs: one queued request. The client presets kind to -1. The text, the
 * geometry, the frame and the style are the client's variables, carried from call to call: each
 * arrives holding what the last request left in it (text.length its bytes, geometryCount its
 * values), and a plug-in that writes none of them leaves them as they are. The client empties
 * the text after a text or label request and the geometry and style after a shown label. */
typedef struct pexadu_item_request {
    pexadu_item_buffer picture;
    pexadu_item_buffer text;
    uint8_t frame[PEXADU_ITEM_FRAME_SIZE];
    int16_t kind;
    int32_t geometry[8];    /* width, height, left, top of a label */
    uint32_t geometryCount; /* how many of geometry[] the request holds; at most 8 */
    int32_t style[5];       /* interval ms, ticks, font size, colour 0x00BBGGRR, alignment */
} pexadu_item_request;

/* GetScoreInfo's outputs, by relative seat. */
typedef struct pexadu_item_score {
    pexadu_item_buffer boardTexts[4];
    double bonusGold[4];
    pexadu_item_buffer prizes[2][4]; /* [0] display name, [1] prize pieces joined by "|" */
} pexadu_item_score;

typedef struct pexadu_item_plugin {
    uint32_t version;    /* PEXADU_ITEM_PLUGIN_ABI_VERSION */
    uint32_t size;       /* sizeof(pexadu_item_plugin) */

    /* One plug-in object; NULL when it cannot be made now (the client tries again later). */
    void* (*create)(void);
    void (*destroy)(void* self);

    pexadu_item_status (*Initdll)(void* self, const pexadu_item_start* start, int32_t* started);
    pexadu_item_status (*GetBaoInfo)(void* self, pexadu_item_boxes* boxes, int32_t* withBoxes);
    pexadu_item_status (*CheckSendBuff)(void* self, int16_t* count);
    pexadu_item_status (*GetSendBuff)(void* self, pexadu_item_request* request);
    pexadu_item_status (*Rec_MSG)(void* self, const uint8_t frame[PEXADU_ITEM_FRAME_SIZE]);
    pexadu_item_status (*SetUserinfo)(void* self, const pexadu_item_user* user, int32_t* accepted);
    pexadu_item_status (*ClearUser)(void* self, int16_t relSeat);
    pexadu_item_status (*InitShowEnd)(void* self);
    pexadu_item_status (*GetScoreInfo)(void* self, pexadu_item_score* score, int16_t* ready);
    pexadu_item_status (*InitShowNext)(void* self, int32_t next);
    pexadu_item_status (*rec_state)(void* self, int16_t what, int32_t connected);
    pexadu_item_status (*SetKeyDown)(void* self, int16_t keyCode);
    pexadu_item_status (*setbankstate)(void* self, int16_t state);
    pexadu_item_status (*ShowVarloVideo)(void* self, int16_t seat, int32_t show, int16_t zero, int32_t* shown);
    pexadu_item_status (*FixBuffPos)(void* self);
    pexadu_item_status (*UpdataMyProp)(void* self, int32_t flag);
    pexadu_item_status (*ShowGif)(void* self, int16_t which, int32_t on);
    pexadu_item_status (*InitExit)(void* self, int16_t reason);
} pexadu_item_plugin;

/* The one exported function. It answers NULL when it does not speak clientVersion. */
typedef const pexadu_item_plugin* (*pexadu_item_plugin_entry_fn)(uint32_t clientVersion);

#ifdef __cplusplus
}
#endif

#endif

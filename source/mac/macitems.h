// The nodes of the source outline (TreeListItem) and the formatter of the start and end
// timecode fields (TimecodeFormatter).
#ifndef KIV_MACITEMS_H
#define KIV_MACITEMS_H

#import <AppKit/AppKit.h>

// A folder (data -1) or a segment (data: its index in the engine's segment list) of the
// outline, with its column texts by column identifier. The root keeps data 0.
@interface TreeListItem : NSObject {
    NSMutableArray* children;
    NSMutableDictionary* columns;
    int32_t data;
    id parent;  // not retained: the parent holds its children
}
- (id)init;
- (void)dealloc;
- (void)addChild:(TreeListItem*)child;
- (void)clear;
- (unsigned)count;
- (id)objectAtIndex:(unsigned)index;
- (void)setValue:(NSString*)value forColumn:(NSString*)column;
// The engine's bytes, read as ISO Latin-1.
- (void)setCString:(const char*)text forColumn:(NSString*)column;
// The empty string when none is stored.
- (NSString*)valueForColumn:(NSString*)column;
- (void)setDataValue:(int32_t)value;
- (int32_t)dataValue;
- (NSMutableArray*)children;
- (void)setParent:(id)item;
- (id)parent;
@end

// Shows a timecode field's text in the form the engine reads it, and keeps what was typed.
@interface TimecodeFormatter : NSFormatter
- (NSString*)stringForObjectValue:(id)value;
- (BOOL)getObjectValue:(id*)object forString:(NSString*)string errorDescription:(NSString**)error;
@end

#endif

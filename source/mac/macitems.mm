#import "macitems.h"

#include <cstring>

#include "macui.h"
#include "timecode.h"

@implementation TreeListItem

- (id)init
{
    self = [super init];
    if (!self)
        return nil;
    children = [[NSMutableArray alloc] init];
    columns = [[NSMutableDictionary alloc] init];
    data = 0;
    parent = nil;
    return self;
}

- (void)dealloc
{
    [children release];
    [columns release];
    [super dealloc];
}

- (void)addChild:(TreeListItem*)child
{
    [child setParent:self];
    [children addObject:child];
}

- (void)clear
{
    [children removeAllObjects];
    [columns removeAllObjects];
}

- (unsigned)count
{
    return (unsigned)[children count];
}

- (id)objectAtIndex:(unsigned)index
{
    return [children objectAtIndex:index];
}

- (void)setValue:(NSString*)value forColumn:(NSString*)column
{
    [columns setObject:(value ? value : @"") forKey:column];
}

- (void)setCString:(const char*)text forColumn:(NSString*)column
{
    [self setValue:MacString(text, NSISOLatin1StringEncoding) forColumn:column];
}

- (NSString*)valueForColumn:(NSString*)column
{
    NSString* value = column ? [columns objectForKey:column] : nil;
    return value ? value : @"";
}

- (void)setDataValue:(int32_t)value
{
    data = value;
}

- (int32_t)dataValue
{
    return data;
}

- (NSMutableArray*)children
{
    return children;
}

- (void)setParent:(id)item
{
    parent = item;
}

- (id)parent
{
    return parent;
}

@end

@implementation TimecodeFormatter

- (NSString*)stringForObjectValue:(id)value
{
    // The fields hold strings; anything else shows as its description would.
    NSString* typed = [value isKindOfClass:[NSString class]] ? (NSString*)value : [value description];
    NSData* bytes = [typed dataUsingEncoding:[NSString defaultCStringEncoding] allowLossyConversion:YES];
    char text[TIMECODE_TEXT_MAX];
    const NSUInteger n = [bytes length] < sizeof text - 1 ? [bytes length] : sizeof text - 1;
    memcpy(text, [bytes bytes], n);
    text[n] = 0;
    char shown[TIMECODE_TEXT_MAX];
    TimecodeValidate(text, shown, sizeof shown);
    return MacString(shown, [NSString defaultCStringEncoding]);
}

- (BOOL)getObjectValue:(id*)object forString:(NSString*)string errorDescription:(NSString**)error
{
    (void)error;
    if (!object)
        return NO;
    *object = [[string copy] autorelease];
    return YES;
}

@end

// A restart that ends in software mode makes the graphics made for the device again as software images,
// ready for the restore to refill them; a later restart that gets the device back makes every software
// graphic device graphics, those made in software meanwhile too.
#pragma once

// Each image block that still describes textures gets a software image of its size instead (a block
// shared by several graphics once), keeping its device shape, and every graphic on such a block gets its
// software view again. The pixels are left for the restore. 0.
int RemakeGraphicsAsSoftwareImages();
// Each software block with a device shape is made anew for the device as that shape says (its software
// image goes), and every graphic on such a block gets its draw tiles on the new one. The textures are
// made empty; the pixels are left to the restore. 0.
int RemakeGraphicsForDevice();

<?xml version="1.0" encoding="UTF-8"?>
<!-- Which of a direction's strings a report shows, and as what. A report supplies the mode "note". -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform" xmlns:d="urn:kovu:travexor:directions">
  <xsl:template match="d:DIRECTION" mode="instruction">
    <xsl:value-of select="d:STRINGS/d:STRING[@style = 'normal' or @style = 'depart' or @style = 'arrive'][1]/@text"/>
  </xsl:template>

  <xsl:template match="d:DIRECTION" mode="measures">
    <xsl:for-each select="d:STRINGS/d:STRING[@style = 'length' or @style = 'time']">
      <xsl:if test="position() > 1">, </xsl:if>
      <xsl:value-of select="@text"/>
    </xsl:for-each>
  </xsl:template>

  <!-- Further instructions, what happens at a stop, and the events on the way. -->
  <xsl:template match="d:DIRECTION" mode="notes">
    <xsl:apply-templates mode="note" select="
        d:STRINGS/d:STRING[@style = 'normal' or @style = 'depart' or @style = 'arrive'][position() > 1] |
        d:STRINGS/d:STRING[@style = 'time_window' or @style = 'violation_time' or @style = 'wait_time' or
                           @style = 'service_time'] |
        d:STRINGS[d:STRING/@style = 'depart' or d:STRING/@style = 'arrive']/d:STRING[@style = 'eta'] |
        d:EVENTS/d:EVENT/d:STRINGS/d:STRING[@style = 'normal']"/>
  </xsl:template>
</xsl:stylesheet>

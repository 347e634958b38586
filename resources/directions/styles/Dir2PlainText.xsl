<?xml version="1.0" encoding="UTF-8"?>
<!-- The directions XML as plain text. Every word comes from the document, so the report is in its language. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform" xmlns:d="urn:kovu:travexor:directions">
  <xsl:import href="DirStrings.xsl"/>
  <xsl:output method="text" encoding="UTF-8"/>

  <!-- A report is read line by line: a line break or a tab in a name, as a stop's, is a blank here. -->
  <xsl:variable name="breaks" select="'&#9;&#10;&#13;&#133;&#8232;&#8233;'"/>
  <xsl:variable name="blanks" select="'      '"/>

  <xsl:template match="/">
    <xsl:for-each select="d:DIRECTIONS/d:ROUTE">
      <xsl:if test="position() > 1"><xsl:text>&#10;</xsl:text></xsl:if>
      <xsl:value-of select="concat(translate(@name, $breaks, $blanks), '&#10;&#10;')"/>
      <xsl:apply-templates select="d:PATH/d:DIRECTION"/>
      <xsl:text>&#10;</xsl:text>
      <xsl:for-each select="d:DIRECTION/d:STRINGS/d:STRING[@style = 'normal' or @style = 'summary']">
        <xsl:value-of select="concat(translate(@text, $breaks, $blanks), '&#10;')"/>
      </xsl:for-each>
    </xsl:for-each>
  </xsl:template>

  <xsl:template match="d:DIRECTION">
    <xsl:variable name="instruction"><xsl:apply-templates select="." mode="instruction"/></xsl:variable>
    <xsl:variable name="measures"><xsl:apply-templates select="." mode="measures"/></xsl:variable>
    <xsl:value-of select="concat(substring('   ', string-length(@id) + 1), @id, '. ')"/>
    <xsl:value-of select="translate($instruction, $breaks, $blanks)"/>
    <xsl:if test="string($measures)">
      <xsl:value-of select="concat(' (', translate($measures, $breaks, $blanks), ')')"/>
    </xsl:if>
    <xsl:text>&#10;</xsl:text>
    <xsl:apply-templates select="." mode="notes"/>
  </xsl:template>

  <xsl:template match="d:STRING" mode="note">
    <xsl:value-of select="concat('       ', translate(@text, $breaks, $blanks), '&#10;')"/>
  </xsl:template>
</xsl:stylesheet>
